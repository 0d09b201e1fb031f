#pragma once
// A list of text lines, each with an integer tag (the object slot).
#include <QString>
#include <QStringList>
#include <QList>
#include <QChar>
#include <QtGlobal>
#include <functional>

class QIODevice;

// Case-blind order of the program: code unit by code unit after folding only
// "a"-"z" to upper case; a prefix sorts before the longer text. <0, 0 or >0.
int CompareTextASCII(QStringView a, QStringView b);
inline int CompareTextASCII(const QString& a, const QString& b) { return CompareTextASCII(QStringView(a), QStringView(b)); }
inline bool SameTextASCII(QStringView a, QStringView b) { return CompareTextASCII(a, b) == 0; }
inline bool SameTextASCII(const QString& a, const QString& b) { return CompareTextASCII(a, b) == 0; }
// Only "a"-"z" become "A"-"Z"; every other code unit stays.
QString UpperCaseASCII(const QString& s);
QString LowerCaseASCII(const QString& s);
inline QChar UpCaseASCII(QChar c) { return (c >= u'a' && c <= u'z') ? QChar(c.unicode() - 32) : c; }

// What a sorted list does with a line that it holds already.
enum class TDuplicates { dupIgnore, dupAccept, dupError };

// How a list file is written; a list loaded from a file keeps the file's form.
enum class TTextFileEncoding {
    Ansi,             // UTF-8 without byte-order mark (the system's 8-bit encoding)
    UTF8,             // UTF-8 with byte-order mark
    Unicode,          // UTF-16 little-endian with byte-order mark
    BigEndianUnicode  // UTF-16 big-endian with byte-order mark
};

class TStringList {
public:
    TStringList() = default;
    virtual ~TStringList() = default;
    TStringList(const TStringList&) = default;
    TStringList& operator=(const TStringList&) = default;

    int Count() const { return int(FItems.size()); }
    const QString& operator[](int i) const { return FItems[i].S; }
    QString& operator[](int i) { return FItems[i].S; }
    const QString& Strings(int i) const { return FItems[i].S; }
    // In a sorted list the changed line moves to its place (its tag goes with it).
    void SetStrings(int i, const QString& s);
    qintptr Objects(int i) const { return FItems[i].Obj; }
    void SetObjects(int i, qintptr o) { FItems[i].Obj = o; }

    // In a sorted list Add finds the line's place; an existing equal line gives its
    // index with dupIgnore and -1 (nothing added) with dupError.
    int Add(const QString& s) { return AddObject(s, 0); }
    int AddObject(const QString& s, qintptr o);
    // In a sorted list Insert adds the line at its place instead.
    void Insert(int i, const QString& s) { InsertObject(i, s, 0); }
    void InsertObject(int i, const QString& s, qintptr o);
    void Delete(int i);
    void Clear();
    void Exchange(int i, int j);
    void Move(int from, int to);
    // Copies lines and tags; a sorted list sorts them.
    void Assign(const TStringList& other);
    void AddStrings(const TStringList& other);
    // Honours CaseSensitive; a sorted list searches by halving.
    int IndexOf(const QString& s) const;
    int IndexOfObject(qintptr o) const;

    int Capacity() const { return int(FItems.capacity()); }
    void SetCapacity(int n);

    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate() { if (FUpdateCount > 0) --FUpdateCount; }
    int UpdateCount() const { return FUpdateCount; }

    // ---- ordering
    bool Sorted() const { return FSorted; }
    void SetSorted(bool v);
    // False (the default): lines compare with CompareTextASCII; True: code unit by code unit.
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool v);
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates d) { FDuplicates = d; }
    // Sorted lists only: True when s is there (index of the first equal line),
    // else False with the index where s belongs.
    bool Find(const QString& s, int& index) const;
    void Sort();
    void CustomSort(const std::function<int(const TStringList&, int, int)>& compare);
    int CompareStrings(const QString& a, const QString& b) const;

    // ---- Name=Value lines
    QChar NameValueSeparator() const { return FNameValueSeparator; }
    void SetNameValueSeparator(QChar c) { FNameValueSeparator = c; }
    // The text before the first separator; empty when the line has none.
    QString Names(int i) const;
    // The text after the first separator; empty when the line has none.
    QString ValueFromIndex(int i) const;
    void SetValueFromIndex(int i, const QString& value);
    // Names compare case-blind (ASCII fold).
    int IndexOfName(const QString& name) const;
    QString Values(const QString& name) const;
    // Replaces the first line of that name or adds one; an empty value removes the line.
    void SetValues(const QString& name, const QString& value);

    // ---- delimited text
    QChar Delimiter() const { return FDelimiter; }
    void SetDelimiter(QChar c) { FDelimiter = c; }
    QChar QuoteChar() const { return FQuoteChar; }
    void SetQuoteChar(QChar c) { FQuoteChar = c; }
    // False: blanks and control characters also end an unquoted item and cause quoting.
    bool StrictDelimiter() const { return FStrictDelimiter; }
    void SetStrictDelimiter(bool v) { FStrictDelimiter = v; }
    QString DelimitedText() const;
    void SetDelimitedText(const QString& s);
    // DelimitedText with ",", the double quote and StrictDelimiter False.
    QString CommaText() const;
    void SetCommaText(const QString& s);

    // Every line followed by CR LF.
    QString Text() const;
    // Splits at CR LF, a lone CR or a lone LF; a final break adds no empty line.
    void SetText(const QString& s);

    // ---- files
    // Reads UTF-8 or UTF-16 with a byte-order mark, otherwise UTF-8; remembers the form
    // in Encoding. False (list unchanged) when the file cannot be read.
    bool LoadFromFile(const QString& fileName);
    bool LoadFromStream(QIODevice& stream);
    // Writes Text() (CR LF after every line) in Encoding, byte-order mark included.
    // False when the file cannot be written completely.
    bool SaveToFile(const QString& fileName) const;
    bool SaveToFile(const QString& fileName, TTextFileEncoding enc) const;
    bool SaveToStream(QIODevice& stream) const;
    TTextFileEncoding Encoding() const { return FEncoding; }
    void SetEncoding(TTextFileEncoding e) { FEncoding = e; }
    // Decodes bytes as the loader does and tells which form they had.
    static QString DecodeText(const QByteArray& bytes, TTextFileEncoding* found = nullptr);
    static QByteArray EncodeText(const QString& text, TTextFileEncoding enc);

    QStringList ToQStringList() const;
    static TStringList FromQStringList(const QStringList& l);

protected:
    struct Item { QString S; qintptr Obj = 0; };
    QList<Item> FItems;
    int FUpdateCount = 0;
    bool FSorted = false;
    bool FCaseSensitive = false;
    TDuplicates FDuplicates = TDuplicates::dupIgnore;
    QChar FNameValueSeparator = u'=';
    QChar FDelimiter = u',';
    QChar FQuoteChar = u'"';
    bool FStrictDelimiter = false;
    TTextFileEncoding FEncoding = TTextFileEncoding::Ansi;

private:
    int SortedAddIndex(const QString& s, bool& refuse) const;
    QString DelimitedWith(QChar delim, QChar quote, bool strict) const;
    void SetDelimitedWith(const QString& s, QChar delim, QChar quote, bool strict);
};
