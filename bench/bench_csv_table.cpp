// The CSV table reader on two inputs that once grew with the square of the text or with
// the column count: a 120 KB pasted field of blanks and quotes, and 200,000 columns in
// a 1.9 MB file. Each run is a process of its own; the floor reads the same file into
// memory and scans it once, so ratio and peak RSS show what the reader adds.
#include "BenchCommon.h"
#include "StdToolsCSV.h"
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <tuple>

namespace {

// Mode "read": the reader; mode "floor": the text alone.
int RunChild(const QByteArray& mode, const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return 1;
    QString text = QString::fromUtf8(f.readAll());
    if (mode == "floor") {
        qsizetype breaks = 0;
        for (QChar c : text) breaks += c == u'\n';
        std::printf("%lld\n", static_cast<long long>(breaks));
        return 0;
    }
    TCSVTableRec t;
    SetupCSVConfig(t.Cfg, true, false, false, false, false, u',', u'"');
    ReadCSVTable(text, t);
    if (!t.Cfg.ErrorDescr.isEmpty()) return 1;
    std::printf("%lld x %lld\n", static_cast<long long>(t.Cfg.ColCount), static_cast<long long>(t.Cfg.RowCount));
    return 0;
}

bool WriteFile(const QString& name, const QByteArray& data)
{
    QFile f(name);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && QByteArray(argv[1]) == "--child") return RunChild(argv[2], QString::fromLocal8Bit(argv[3]));

    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // a field padded with 60,000 blanks, then data, then 60,000 quote characters
    const QString blanks = dir.filePath("blanks.csv");
    QByteArray a = "h\r\n" + QByteArray(60000, ' ') + "x" + QByteArray(60000, '"') + "\r\n";
    // 200,000 columns: a header line and one data line
    const QString wide = dir.filePath("wide.csv");
    QByteArray b;
    for (int pass = 0; pass < 2; ++pass) {
        for (int c = 0; c < 200000; ++c) {
            if (c) b += ',';
            b += (pass ? "v" : "c") + QByteArray::number(c % 1000);
        }
        b += "\r\n";
    }
    if (!WriteFile(blanks, a) || !WriteFile(wide, b)) return 1;

    const QString self = SelfPath();
    int failed = 0;
    for (const auto& [name, file, target] : {std::tuple{"csv_table_blanks", blanks, 3.0},
                                             std::tuple{"csv_table_wide", wide, 15.0}}) {
        BenchSide ours{"reader", nullptr, [&, f = file] { return RunProcess(self, {"--child", "read", f}, QString(), "/dev/null"); }};
        BenchSide base{"floor", nullptr, [&, f = file] { return RunProcess(self, {"--child", "floor", f}, QString(), "/dev/null"); }};
        const BenchResult r = RunInterleaved(ours, base, 5);
        std::printf("  %s: %lld bytes of text, peak RSS over the floor=%ld KiB\n", name,
                    static_cast<long long>(QFile(file).size()), r.oursRss - r.baseRss);
        PrintBenchLine(QString::fromLatin1(name), r, target);
        failed += r.ok ? 0 : 1;
    }
    return failed == 0 ? 0 : 1;
}
