// The schema tree's records and what the tree shows for them.
#include "KvdSchemaNodes.h"

#include "StdSQLite3.h"
#include "StdSQLite3Master.h"
#include "StdSQLite3Schema.h"
#include "StdToolsCSV.h"
#include "StdToolsText.h"

#include <QHash>

namespace {

// Appends a node and links it to its parent by index, so the parent must already be in Nodes; -1
// makes a root at level 0. The returned reference points into the list's storage and holds only
// until the next append, which may reallocate. That is why callers keep a parent's index and close
// the block around its reference before adding children.
TDBObjRec& addNode(TDBObjRecs& Nodes, int Parent, const QString& Name, int NodeKind, const QString& Schema,
                   const QString& Table)
{
    TDBObjRec r;
    r.iParent = Parent;
    r.Lvl = Parent < 0 ? 0 : Nodes[Parent].Lvl + 1;
    r.NodeKind = NodeKind;
    r.sName = Name;
    r.sDataBase = Schema;
    r.sTableName = Table;
    // Read before the append, when the size still equals the index this record is about to get.
    r.VNode = int(Nodes.size());
    Nodes.append(std::move(r));
    return Nodes.last();
}

// Covers code units 1 to 32, so tab, line break and space count, while U+0000 and the no-break
// space do not.
bool isControlOrBlank(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= 32;
}

// Adds the table's node and then its columns, indexes and triggers as children, which keeps the
// list in pre-order.
void addTable(TDBObjRecs& Nodes, int SchemaNode, const QString& S, const QString& N, const TTableLayout& L, int& C)
{
    const int t = int(Nodes.size());
    {
        TDBObjRec& r = addNode(Nodes, SchemaNode, N, 1, S, N);
        r.dbObjKind = okTable;
        // C runs on through the tables and views of a whole fill. With C at 4 the table gets iID 4
        // and iSeq 5, and its children all get iID 5, told apart by an iSeq that restarts at 0 for
        // each kind.
        r.iID = C++;
        r.iSeq = C;
        r.colCount = int(L.Cols.size());
        r.layoutRefused = L.layoutRefused;
    }
    for (int i = 0; i < L.Cols.size(); ++i) {
        TDBObjRec& r = addNode(Nodes, t, L.Cols[i].fName, 2, S, N);
        r.iID = C;
        r.iSeq = i;
        KvdSchemaNodes::ColumnRecord(L, i, r);
    }
    for (int i = 0; i < L.Idxs.size(); ++i) {
        const TIndexLayout& x = L.Idxs[i];
        TDBObjRec& r = addNode(Nodes, t, x.IdxName, 3, S, N);
        r.dbObjKind = okIndex;
        r.iID = C;
        r.iSeq = i;
        r.bUnique = x.IdxUnique;
        r.sRefCols = x.IdxFields;
        r.bPartial = !x.IdxWhere.isEmpty();
        r.sRefIdxs = x.IdxSorts;
        r.sComment = x.Comment;
    }
    for (int i = 0; i < L.Trigs.size(); ++i) {
        const TTriggerLayout& x = L.Trigs[i];
        TDBObjRec& r = addNode(Nodes, t, x.trigName, 3, S, N);
        r.dbObjKind = okTrigger;
        r.iID = C;
        r.iSeq = i;
        // Fields change meaning with dbObjKind: here bNULL carries isTemp and sRefIdxs the
        // trigWhen text, while an index keeps IdxSorts in sRefIdxs. Check the kind before reading
        // them.
        r.bNULL = x.isTemp;
        r.sRefCols = x.trigFields;
        r.sRefIdxs = x.trigWhen;
        r.sComment = x.Comment;
    }
}

// Expects V already parsed, with vSchema and isTemp set, because sCreate is built from V before
// the columns are read. The view's node is added first, so it stays in the tree even when reading
// its columns fails.
void addView(TDBObjRecs& Nodes, int SchemaNode, const QString& S, const QString& N, TViewLayout& V,
             TSQLite3Database& DB, const TSchemaReaders& Readers, KvdViewLayout::TViewClassBudget& Budget, int& C)
{
    const int v = int(Nodes.size());
    {
        TDBObjRec& r = addNode(Nodes, SchemaNode, N, 1, S, N);
        r.dbObjKind = okView;
        r.iID = C++;
        r.iSeq = C;
        r.sCreate = KvdViewLayout::sqlFrom(V);
        r.sSelect = V.vSelect;
        QStringList refs;
        // Quoted one by one before the join, so that a name containing a comma can still be told
        // from two names.
        for (const QString& e : V.vRefs) refs.append(CSVQuoteField(e, false, QStringLiteral(",")));
        r.sRefTables = refs.join(u',');
        r.sComment = V.Comment;
    }
    // a failing read keeps the columns it got
    Readers.readViewFields(DB, V, Budget);
    // The shorter list sets the count, which keeps both lookups in range: 3 names and 2 types give
    // two column nodes.
    const int n = int(qMin(V.vCols.size(), V.vTypes.size()));
    Nodes[v].colCount = n;
    for (int j = 0; j < n; ++j) {
        TDBObjRec& r = addNode(Nodes, v, V.vCols[j], 2, S, N);
        r.dbObjKind = okColumn;
        r.iID = C;
        r.iSeq = j;
        // With pkSeq left at 0, this makes NodeHint call a view's column "Normal" rather than "Not
        // Null".
        r.bNULL = true;
        r.sType = r.sAffinity = V.vTypes[j];
    }
}

}  // namespace

namespace KvdSchemaNodes {

TSchemaReaders DefaultReaders()
{
    TSchemaReaders r;
    // The xinfo read runs only when the first reader answers false, and it fills the same L.
    r.readTable = [](TSQLite3Database& DB, const QString& S, const QString& T, TTableLayout& L) {
        return KvdTableLayout::convDBTableToLayout(&DB, S, T, L) ||
               KvdTableLayout::convDBTableToLayoutXInfo(&DB, S, T, L);
    };
    r.readView = [](const QString& SQL, TViewLayout& V) { return KvdViewLayout::readView(SQL, V); };
    r.readViewFields = [](TSQLite3Database& DB, TViewLayout& V, KvdViewLayout::TViewClassBudget& Budget) {
        return KvdViewLayout::readViewFields(&DB, V, &Budget);
    };
    return r;
}

// Fills in the column's own fields and leaves the tree's (iParent, Lvl, VNode, iID, iSeq) as they
// were, so it can be applied to a record addNode has just linked. Col must be a valid index into
// L.Cols.
void ColumnRecord(const TTableLayout& L, int Col, TDBObjRec& R)
{
    const TFieldLayout& f = L.Cols[Col];
    R.dbObjKind = okColumn;
    R.sName = f.fName;
    R.sType = f.fType + f.fVarSpec;
    R.sAffinity = KvdSQLTemplates::ColumnAffinity(f.fType);
    // A flag, not a position in the key: each column of a composite key gets 1.
    R.pkSeq = KvdSQLTemplates::IsKeyColumn(L, Col) ? 1 : 0;
    R.bUnique = f.isUnique;
    R.bNULL = f.allowNull;
    R.sDefault = f.fDefVal;
    R.sRefTables = f.fForeignKey;
    R.sComment = f.fComment;
}

// The result can exceed the number of table and view nodes, since a view counts once its name is
// listed but a table only once it is read. Three tables with one unreadable and two views with one
// unparsable give 2 + 2 = 4, with three such nodes in the list.
int FillSchemaNodes(TSQLite3Database& DB, int Mode, TDBObjRecs& Nodes, const TSchemaReaders& Readers,
                    KvdViewLayout::TViewClassBudget* Budget)
{
    Nodes.clear();
    KvdViewLayout::TViewClassBudget own;
    // The local budget lives for the whole call, so the views of all schemas draw on the same one.
    if (!Budget) Budget = &own;
    int C = 0, R = 0;
    TStringList schemas;
    if (!DB.IsOpen() || !DB.QuerySingleColumn(schemas, QStringLiteral("SELECT name FROM pragma_database_list;"), 0, false))
        return 0;
    for (int s = 0; s < schemas.Count(); ++s) {
        const QString S = schemas[s];
        // the library opens temp for its own reads of it: shown only once it holds something
        QString tempRows;
        // The count is queried for temp alone. If that query fails, the schema is shown.
        if (S.compare(QLatin1String("temp"), Qt::CaseInsensitive) == 0 &&
            DB.QuerySingleValue(tempRows, QStringLiteral("SELECT count(*) FROM sqlite_temp_master;")) &&
            tempRows == QLatin1String("0"))
            continue;
        const int schemaNode = int(Nodes.size());
        addNode(Nodes, -1, S, 0, S, QString());
        const QString M = MasterTableFor(S);

        TStringList names;
        // SQLite stores rootpage 0 for virtual tables, so in this order they come before ordinary
        // ones.
        const QString order = Mode == 1 ? QStringLiteral(" ORDER BY name ASC") : QStringLiteral(" ORDER BY rootpage ASC");
        if (DB.QuerySingleColumn(names, "SELECT DISTINCT name FROM " + M + " WHERE type='table'" + order + ";", 0, false))
            for (int i = 0; i < names.Count(); ++i) {
                const QString N = names[i];
                TTableLayout L;
                // A table that cannot be read gets no node and uses up no number from C; the rest
                // of the schema still loads.
                if (!Readers.readTable(DB, S, N, L)) continue;
                addTable(Nodes, schemaNode, S, N, L, C);
                ++R;
            }

        if (!DB.QuerySingleColumn(names, "SELECT DISTINCT name FROM " + M + " WHERE type='view';", 0, false)) continue;
        R += names.Count();
        // the views' texts from the master rows the table reader has already read
        const QList<TSQLite3MasterRow>* rows = DB.MasterSnapshot().Rows(DB.Handle(), S);
        if (!rows) continue;
        // Copies the texts by name before addView reads from DB again, so the loop below does not
        // depend on the snapshot's rows staying in place. The lookup is case-sensitive, and a view
        // whose SQL is NULL is left out and so gets no node.
        QHash<QString, QString> texts;
        for (const TSQLite3MasterRow& row : *rows)
            if (row.type == QLatin1String("view") && !row.sqlIsNull) texts.insert(row.name, row.sql);
        for (int i = 0; i < names.Count(); ++i) {
            const QString N = names[i];
            const auto text = texts.constFind(N);
            if (text == texts.constEnd()) continue;
            TViewLayout V;
            if (!Readers.readView(*text, V) || V.vName.isEmpty()) continue;
            // the view of this schema, not one of the same name elsewhere
            V.vSchema = S;
            if (S.compare(QLatin1String("temp"), Qt::CaseInsensitive) == 0) V.isTemp = true;
            addView(Nodes, schemaNode, S, N, V, DB, Readers, *Budget, C);
        }
    }
    return R;
}

// Tests Rec before Column, so a null record gives "---" even with a column index; NodeHint tests
// them the other way round. A table t with 3 columns reads "t   (3)", and a column id of type
// INTEGER with the comment key reads "id  -  INTEGER  -- key".
QString NodeText(const TDBObjRec* Rec, int Column)
{
    if (!Rec) return QStringLiteral("---");
    if (Column >= 0) return QStringLiteral("Col: ") + QString::number(Column);
    QString t = Rec->sName;
    if (Rec->NodeKind == 1 && Rec->colCount > 0) t += QStringLiteral("   (") + QString::number(Rec->colCount) + u')';
    if (Rec->NodeKind == 2) {
        const QString type = Rec->sType.trimmed();
        if (!type.isEmpty() && type != QLatin1String("NULL")) t += QStringLiteral("  -  ") + type;
        const QString comment = Rec->sComment.trimmed();
        if (!comment.isEmpty()) t += QStringLiteral("  -- ") + comment;
    }
    return t;
}

// Columns, indexes and triggers keep the defaults of TNodeFont. Colours have blue in the high
// byte, so 0x806020 is blue 80, green 60 and red 20 in hex.
TNodeFont NodeFont(const TDBObjRec& Rec)
{
    TNodeFont f;
    if (Rec.NodeKind == 0) {
        f.Size = 11;
        f.Bold = f.Italic = true;
        f.Color = 0x606060;
    } else if (Rec.NodeKind == 1) {
        f.Size = 10;
        f.Color = Rec.dbObjKind == okView ? 0x806020 : 0x404040;
    }
    return f;
}

int NodeImage(const TDBObjRec& Rec)
{
    switch (Rec.NodeKind) {
    case 0:
        return 1;
    case 1:
        return Rec.dbObjKind == okTable ? 2 : Rec.dbObjKind == okView ? 3 : 0;
    case 2: {
        if (Rec.dbObjKind != okColumn) return 0;
        // The key images come before the affinity ones, so an INTEGER key column gets 7 and not
        // 10.
        if (Rec.pkSeq >= 1) return 7;
        if (Rec.bKey) return 8;
        // Three letters decide, in either case: "REAL" becomes "REA" and gives 11, while an empty
        // affinity falls through to 15.
        const QString a = Rec.sAffinity.left(3).toUpper();
        if (a == QLatin1String("INT")) return 10;
        if (a == QLatin1String("REA")) return 11;
        if (a == QLatin1String("NUM")) return 12;
        if (a == QLatin1String("TEX")) return 13;
        if (a == QLatin1String("BLO") || a == QLatin1String("NUL")) return 14;
        return 15;
    }
    case 3:
        return Rec.dbObjKind == okIndex ? 5 : Rec.dbObjKind == okTrigger ? 6 : 0;
    case 4:
        return 17;
    default:
        return 0;
    }
}

QString NodeHint(const TDBObjRec* Rec, int Column)
{
    QString h;
    // Must stay ahead of the null test: a column hint needs no record, and the branches after that
    // test dereference Rec.
    if (Column >= 0)
        h = QStringLiteral("Col: ") + QString::number(Column);
    else if (!Rec)
        return QString();
    else if (Rec->NodeKind == 1) {
        const QString k = Rec->dbObjKind == okTable  ? QStringLiteral("Table")
                          : Rec->dbObjKind == okView ? QStringLiteral("View")
                                                     : QStringLiteral("Unkown DB Object");
        h = k + QStringLiteral(" \"") + Rec->sName + QStringLiteral("\" with ") +
            CountStr(QStringLiteral("One Column"), QStringLiteral("%d Columns"), QStringLiteral("No Columns"),
                     Rec->colCount, QStringLiteral("a column error")) +
            u'.';
    } else if (Rec->NodeKind == 2) {
        // The key test comes first, so a key column reads "Primary Key" whether or not it allows
        // NULL.
        const QString w = Rec->pkSeq > 0 ? QStringLiteral("Primary Key")
                          : Rec->bNULL   ? QStringLiteral("Normal")
                                         : QStringLiteral("Not Null");
        h = Rec->sName + QStringLiteral("  -  ") + w + QStringLiteral(" column");
        const QString t = Rec->sType.trimmed();
        // The type is named only where it adds something to the affinity. VARCHAR(20) with TEXT
        // gives "of type VARCHAR(20) with TEXT affinity", but INTEGER with INTEGER gives just
        // "with INTEGER affinity".
        if (!t.isEmpty() && t != QLatin1String("NULL") && t.compare(Rec->sAffinity, Qt::CaseInsensitive) != 0)
            h += QStringLiteral(" of type ") + t;
        const QString a = Rec->sAffinity.trimmed();
        if (!a.isEmpty()) h += QStringLiteral(" with ") + a + QStringLiteral(" affinity");
        h += u'.';
        const QString c = Rec->sComment.trimmed();
        if (!c.isEmpty()) h += QStringLiteral("\r\n --  ") + c;
    } else
        h = Rec->sName;
    return QStringLiteral("  ") + h + QStringLiteral("  ");
}

bool FocusSelects(const TDBObjRec& Rec, const QString& CurTable, const QString& CurSchema, bool EnumerationLost)
{
    if (Rec.sTableName.isEmpty()) return false;
    auto schemaOf = [](const QString& s) { return s.isEmpty() ? QStringLiteral("main") : s; };
    if (Rec.sTableName != CurTable) return true;
    if (schemaOf(Rec.sDataBase).compare(schemaOf(CurSchema), Qt::CaseInsensitive) != 0) return true;
    // Reached when the node belongs to the table already shown. Only the table or view node itself
    // then selects it again; its columns, indexes and triggers do not.
    return EnumerationLost && Rec.NodeKind == 1;
}

bool NameInsertion(const TDBObjRec& Rec, const QString& Text, int SelStart, int SelLength, TSQLShown& Result)
{
    if (Rec.NodeKind < 1 || Rec.NodeKind > 3 || Rec.sName.isEmpty()) return false;
    const QString& name = Rec.sName;
    // A blank text is replaced as a whole, whatever the selection, and the caret goes behind the
    // name.
    if (Text.trimmed().isEmpty()) {
        Result = {name, int(name.size()), 0};
        return true;
    }
    const int L = int(Text.size());
    // The start is clamped first because the length is bounded by what remains after it. In an
    // 8-character text, a start of 20 becomes 8 and the length 0, so the At and Mid positions
    // below stay in range.
    const int I = qBound(0, SelStart, L);
    const int len = qBound(0, SelLength, L - I);
    const QString prefix = I == 0 || isControlOrBlank(Text.at(I - 1)) ? QString() : QStringLiteral(", ");
    const int after = I + len;
    const QString suffix = after >= L || isControlOrBlank(Text.at(after)) ? QString() : QStringLiteral(" ");
    // Typing b over the y of "xyz" (start 1, length 1) gives "x, b z": x and z are not blank, so
    // both prefix and suffix are added. SelStart is 1 + 2 + 1 = 4 and SelLength 1, so typing on
    // replaces the added blank.
    Result.Text = Text.left(I) + prefix + name + suffix + Text.mid(after);
    Result.SelStart = I + int(prefix.size() + name.size());
    Result.SelLength = int(suffix.size());
    return true;
}

}  // namespace KvdSchemaNodes
