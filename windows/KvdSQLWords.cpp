/*
 * Turns SQL completion words into the lists a pop-up and a highlighter use, with text lines of
 * code, word, parameters and description as the format in between. Schema words are read from an
 * open connection and appended as such lines; the fill step then parses each line, maps its code
 * to a kind, and derives from that kind the text to insert, the item markup and its colour. Values
 * are quoted on writing so that names with commas or quotes survive the parsing. Separately, a
 * packed script is decoded and written to a new file.
 */
#include "KvdSQLWords.h"

#include "Graphics.h"
#include "StdCrypt.h"
#include "StdSQLite3.h"
#include "StdSQLite3Master.h"
#include "StdSQLite3Schema.h"
#include "StdToolsCSV.h"
#include "SynHighlighterSQL.h"
#include "StdToolsText.h"

#include <QFile>
#include <QSet>
#include <sqlite3.h>

// Both are defined in another source file. The length comes separately because an array declared
// without a size can't be measured here.
extern const char kPackedJQuery[];
extern const int kPackedJQueryLen;

namespace {

// A word line must stay one line, so CR and LF each become one blank: "a", CR, LF, "b" gives "a",
// two blanks, "b".
QString OneLine(const QString& S)
{
    QString q = S;
    q.replace(u'\r', u' ');
    q.replace(u'\n', u' ');
    return q;
}

// Text inside a quoted field of a line: on one line, quotes doubled.
QString Inner(const QString& S)
{
    return OneLine(S).replace(u'"', QStringLiteral("\"\""));
}

void AppendColumns(TSQLite3Database& db, const QString& S, const QString& B, TStringList& L)
{
    const QString sql = QStringLiteral("PRAGMA ") + QuoteIdent(S, false, true) + QStringLiteral(".table_info(") +
                        QuoteIdent(B, false, true) + QStringLiteral(");");
    std::unique_ptr<TSQLite3Statement> st = db.Prepare(sql);
    if (!st) return;
    while (st->Step() == SQLITE_ROW) {
        if (st->ColumnCount() < 6) continue;
        const QString C = OneLine(st->ColumnText(1));
        const QString Y = st->ColumnText(2);
        // Column 5 of table_info is the 1-based place in the primary key, 0 for a column outside
        // it.
        const QString P = st->ColumnText(5) == u"1" ? QStringLiteral(".     primary key") : QString();
        L.Add(QStringLiteral("col,  ") + SQLWordField(C) + u',' + P + QStringLiteral(",\"on ") + Inner(S) +
              QStringLiteral(" . ") + Inner(B) + QStringLiteral("  - ") + Inner(Y) + u'"');
    }
}

// Whether a statement of the connection is part way through its rows.
bool StatementRuns(sqlite3* h)
{
    for (sqlite3_stmt* st = sqlite3_next_stmt(h, nullptr); st; st = sqlite3_next_stmt(h, st))
        if (sqlite3_stmt_busy(st)) return true;
    return false;
}

// Keeps the start and the longer tail, where similar names tend to differ:
// "sqlite_compileoption_used" (25 characters) shows as "sql..._compileoption_used". Only the
// display is cut; the insert text keeps the full word.
QString Shortened(const QString& W)
{
    return W.size() > 24 ? W.left(3) + QStringLiteral("...") + W.right(19) : W;
}

}  // namespace

// Copies the colour numbers, so a later change of the highlighter's attributes needs a new call.
TSQLWordColors SQLWordColorsOf(const TSynSQLSyn& Syn)
{
    TSQLWordColors c;
    c.Key = Syn.KeyAttri()->Foreground();
    c.DataType = Syn.DataTypeAttri()->Foreground();
    c.Function = Syn.FunctionAttri()->Foreground();
    c.Symbol = Syn.SymbolAttri()->Foreground();
    c.PLSQL = Syn.PLSQLAttri()->Foreground();
    c.TableName = Syn.TableNameAttri()->Foreground();
    c.DelimitedIdentifier = Syn.DelimitedIdentifierAttri()->Foreground();
    return c;
}

// A quote in the middle, as in a"b, doesn't force quoting; a leading one does. a,b becomes "a,b".
QString SQLWordField(const QString& S, bool Always)
{
    if (!Always && !S.contains(u',') && !S.startsWith(u'"') && !S.startsWith(u' ')) return S;
    QString q = S;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

int SQLWordKind(const QString& Code)
{
    const QString c = AlphaNumOnly(RemoveSpaces(Code)).toUpper().left(3);
    // The order must follow TSQLWordKind from swkKeyword on, since the index plus one is the kind:
    // "xfnc" is cut to XFN, index 10, kind 11. "unkn" matches nothing and stays swkUnknown.
    static const char* const kCodes[] = {"KEY", "TYP", "FUN", "OPE", "PRA", "DB", "TAB",
                                         "COL", "IND", "TRI", "XFN", "TVW"};
    for (int i = 0; i < int(std::size(kCodes)); ++i)
        if (c == QLatin1String(kCodes[i])) return i + 1;
    return swkUnknown;
}

QString SQLWordInsertText(int Kind, const QString& Word, const QString& Params)
{
    switch (Kind) {
    case swkFunction:
    case swkDatabase:
    case swkColumn:
    case swkIndex:
    case swkTrigger:
        return Word;
    case swkPragma: {
        if (Params.isEmpty() || Params.contains(u'(')) return Word;
        // The replacements depend on their order: "ms" goes before "m", and "id" before "i", or a
        // stray letter would remain. "= ms" becomes "= 1000", "= b" becomes "= 1", and "= n" keeps
        // only "= " for the user to complete. "u" comes last, so no later step touches the quoted
        // encoding name.
        QString p = Params;
        ReplaceAllStr(p, QStringLiteral("b"), QStringLiteral("1"));
        ReplaceAllStr(p, QStringLiteral("ms"), QStringLiteral("1000"));
        for (const char* gone : {"id", "n", "m", "v"}) ReplaceAllStr(p, QString::fromLatin1(gone), QString());
        ReplaceAllStr(p, QStringLiteral("i"), QStringLiteral("0"));
        ReplaceAllStr(p, QStringLiteral("u"), QStringLiteral("\"UTF-8\""));
        return Word + u' ' + p;
    }
    case swkTable:
    case swkExtFunction:
    case swkView:
        return Word + u' ';
    default:
        return Word.toUpper();
    }
}

namespace {

// Related kinds share a base colour: indexes and triggers are blended from the column colour,
// views from the table colour. A kind outside the enum gets the default grey.
int KindColor(int Kind, const TSQLWordColors& Colors)
{
    switch (Kind) {
    case swkKeyword: return Colors.Key;
    case swkType: return Colors.DataType;
    case swkFunction: return Colors.Function;
    case swkOperator: return Colors.Symbol;
    case swkPragma: return Colors.PLSQL;
    case swkDatabase: return 0x606060;
    case swkTable: return Colors.TableName;
    case swkColumn: return Colors.DelimitedIdentifier;
    case swkIndex: return BlendColors(Colors.DelimitedIdentifier, clBlack, 0.2);
    case swkTrigger: return BlendColors(Colors.DelimitedIdentifier, clBlack, 0.4);
    case swkExtFunction: return BlendColors(Colors.Function, clBlack, 0.2);
    case swkView: return BlendColors(Colors.TableName, clWhite, 0.2);
    default: return 0x808080;
    }
}

// The item text of a kind already in range, its word's colour already written.
QString ItemText(int kind, const QString& Word, const QString& Params, const QString& Descr, const QString& ColorText,
                 bool UseImgs)
{
    // Indexed by kind, so the order and the 13 entries must match the enum; callers pass the kind
    // through KindInRange first.
    static const char* const kCategories[] = {"", " SQL", "type", "function", "operator", "pragma", "db",
                                              "table", "column", "index", "trigger", "extended", "view"};
    QString s;
    s.reserve(128 + Word.size() + 2 * Params.size() + Descr.size());
    if (UseImgs) {
        s += QLatin1String("\\image{");
        s += QString::number(kind);
        s += QLatin1String("}  ");
    }
    s += QLatin1String("\\color{clGray}");
    s += QLatin1String(kCategories[kind]);
    s += QLatin1String("\\column{}\\color{");
    s += ColorText;
    s += QLatin1String("}\\style{+B }");
    s += Shortened(Word);
    s += QLatin1String("\\style{-B}");
    if (kind == swkFunction || kind == swkPragma || kind == swkExtFunction) {
        s += QLatin1String("\\color{clOlive} ");
        s += Params;
        s += QLatin1String("\\column{}");
    }
    s += QLatin1String("\\column{}");
    if (kind == swkColumn && !Params.isEmpty()) {
        s += QLatin1String("\\color{clOlive} ");
        s += Params;
    }
    s += QLatin1String("\\color{$606060}");
    if (kind == swkDatabase) {
        s += QLatin1String("\\column{}");
        s += Word;
        s += QLatin1String(" Database");
    } else {
        // These kinds need one more column break to line up with functions, which got theirs after
        // the parameters. Keywords carry it inside their built-in descriptions.
        if ((kind >= swkTable && kind <= swkTrigger) || kind == swkView) s += QLatin1String("\\column{}");
        s += Descr;
    }
    return s;
}

int KindInRange(int Kind)
{
    return Kind >= 0 && Kind < kSQLWordKinds ? Kind : swkUnknown;
}

}  // namespace

QString SQLWordItemText(int Kind, const QString& Word, const QString& Params, const QString& Descr,
                        const TSQLWordColors& Colors, bool UseImgs)
{
    const int kind = KindInRange(Kind);
    return ItemText(kind, Word, Params, Descr, ColorToString(KindColor(Kind, Colors)), UseImgs);
}

void GatherSQLSchemaWords(TSQLite3Database* sqlDB, TStringList& L)
{
    if (sqlDB && sqlDB->IsOpen()) {
        QStringList schemas;
        // The statement lives only inside this if, so it is gone before StatementRuns looks for
        // one part way through its rows.
        if (std::unique_ptr<TSQLite3Statement> st = sqlDB->Prepare(QStringLiteral("PRAGMA database_list;"))) {
            while (st->Step() == SQLITE_ROW)
                if (st->ColumnCount() >= 2) schemas.append(st->ColumnText(1));
        }
        // the master rows are taken (and copied) first: the snapshot is kept only outside a transaction
        QList<QList<TSQLite3MasterRow>> objects;
        objects.reserve(schemas.size());
        for (const QString& S : schemas) {
            const QList<TSQLite3MasterRow>* rows = sqlDB->MasterSnapshot().Rows(sqlDB->Handle(), S);
            // A schema whose rows can't be had gets an empty list, which keeps objects parallel to
            // schemas for the indexing by k below.
            objects.append(rows ? *rows : QList<TSQLite3MasterRow>());
        }
        // the column reads share one read lock, not one each, unless a transaction is already
        // open or a statement runs
        struct TOneRead {
            sqlite3* h;
            bool own;
            TOneRead(sqlite3* h, bool may)
                : h(h), own(may && sqlite3_get_autocommit(h) &&
                            sqlite3_exec(h, "BEGIN DEFERRED;", nullptr, nullptr, nullptr) == SQLITE_OK) {}
            ~TOneRead()
            {
                // An error may have rolled the transaction back already; COMMIT would then have
                // nothing to end.
                if (own && !sqlite3_get_autocommit(h)) sqlite3_exec(h, "COMMIT;", nullptr, nullptr, nullptr);
            }
        } oneRead(sqlDB->Handle(), !schemas.isEmpty() && !sqlDB->IsBusy() && !StatementRuns(sqlDB->Handle()));
        for (qsizetype k = 0; k < schemas.size(); ++k) {
            const QString& S = schemas[k];
            L.Add(QStringLiteral("db,   ") + SQLWordField(OneLine(S)) + QStringLiteral(",,\"\""));
            for (const TSQLite3MasterRow& r : objects[k]) {
                const QString T = r.type.toUpper();
                const QString on = QStringLiteral(",,\"on ") + Inner(S);
                if (T == u"TABLE" || T == u"VIEW") {
                    L.Add((T == u"TABLE" ? QStringLiteral("tab  ,") : QStringLiteral("tvw  ,")) +
                          SQLWordField(OneLine(r.tbl_name)) + on + u'"');
                    AppendColumns(*sqlDB, S, r.tbl_name, L);
                } else if (T == u"INDEX" || T == u"TRIGGER") {
                    L.Add((T == u"INDEX" ? QStringLiteral("ind,  ") : QStringLiteral("tri,  ")) +
                          SQLWordField(OneLine(r.name)) + on + QStringLiteral(" . ") + Inner(r.tbl_name) + u'"');
                }
            }
        }
    }
    L.Add(QStringLiteral("tab  ,SQLITE_MASTER,,\"Schema Master-Table\""));
    L.Add(QStringLiteral("tab  ,SQLITE_TEMP_MASTER,,\"Schema Master-Table on Temp db\""));
}

// ItemList and InsertList stay in step: an accepted line adds one entry to each, so the same index
// gives the shown and the inserted text. L must not be one of Out's own lists, since those are
// cleared first.
void FillSQLWordLists(const TStringList& L, const TSQLWordColors& Colors,
                      const std::function<bool(const QString&)>& IsKeyword, bool UseImgs, TSQLWordLists& Out)
{
    Out.ItemList.Clear();
    Out.InsertList.Clear();
    Out.TableNames.Clear();
    Out.ItemList.SetCapacity(L.Count());
    Out.InsertList.SetCapacity(L.Count());
    // each kind's colour written once
    QString colorTexts[kSQLWordKinds];
    for (int k = 0; k < kSQLWordKinds; ++k) colorTexts[k] = ColorToString(KindColor(k, Colors));
    TStringList f;
    QSet<QString> names;   // the table names, case folded
    for (int i = 0; i < L.Count(); ++i) {
        if (ParseCSVLine(L[i], f) < 4) continue;
        const int kind = SQLWordKind(f[0]);
        const QString& word = f[1];
        if (kind == swkDatabase || kind == swkTable || kind == swkView) {
            const QString name = RemoveSpaces(word);
            const QString folded = name.toCaseFolded();
            // Names differing only in case count as one, and the first spelling is kept. An empty
            // IsKeyword filters nothing.
            if (!name.isEmpty() && !names.contains(folded) && !(IsKeyword && IsKeyword(name))) {
                names.insert(folded);
                Out.TableNames.Add(name);
            }
        }
        Out.InsertList.Add(SQLWordInsertText(kind, word, f[2]));
        const int k = KindInRange(kind);
        Out.ItemList.Add(ItemText(k, word, f[2], f[3], colorTexts[k], UseImgs));
    }
}

// Decoding comes before the file is opened, so a failed decode creates nothing. fromRawData
// doesn't copy the packed bytes, which is fine as the array lasts as long as the program.
bool WriteJQueryFile(const QString& FileName)
{
    if (FileName.isEmpty()) return false;
    QByteArray js;
    if (!DecodeStr(QByteArray::fromRawData(kPackedJQuery, kPackedJQueryLen), js, QByteArray())) return false;
    QFile f(FileName);
    // NewOnly creates exclusively: an existing file or a link at the name fails
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
    const bool ok = f.write(js) == js.size() && f.flush();
    f.close();
    // Closing can fail too, so the error is read after it. The file removed here is the one this
    // call created, because NewOnly refused any existing name.
    if (!ok || f.error() != QFileDevice::NoError) {
        f.remove();
        return false;
    }
    return true;
}
