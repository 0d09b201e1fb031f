// Build-time tool: packs a JavaScript file into the encode() envelope (no password) and writes
// it as a C++ unit defining kPackedJQuery and kPackedJQueryLen.
#include "StdCrypt.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <source.js> <output.cpp>\n", argv[0]);
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QByteArray data = in.readAll();
    QByteArray envelope;
    EncodeStr(data, QByteArray(), envelope);
    QByteArray check;
    if (envelope.isEmpty() || !DecodeStr(envelope, check, QByteArray()) || check != data) {
        std::fprintf(stderr, "packing %s failed\n", argv[1]);
        return 1;
    }
    QByteArray out = "// Generated at build time from jquery.min.js; do not edit.\n"
                     "extern const char kPackedJQuery[];\nextern const int kPackedJQueryLen;\n"
                     "const char kPackedJQuery[] =\n";
    // the envelope is Base64 text with a flag digit: nothing needs escaping
    for (qsizetype p = 0; p < envelope.size(); p += 100)
        out += "    \"" + envelope.mid(p, 100) + "\"\n";
    out += ";\nconst int kPackedJQueryLen = " + QByteArray::number(envelope.size()) + ";\n";
    QSaveFile f(QString::fromLocal8Bit(argv[2]));
    if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size() || !f.commit()) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
