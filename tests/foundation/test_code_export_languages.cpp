// The built-in templates' literals read back as the SQL they were made from: the C and C++ forms
// compiled with the build's own compilers and run, Java and Pascal compiled where javac and fpc are
// installed, and every form read by a small reader of its language's literal rules.
#include <gtest/gtest.h>
#include "CodeExport.h"
#include "TStringList.h"
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

const QStringList kSQL = {
    "SELECT \"Name\", 'C:\\temp\\new' AS path, $id AS p, 'it''s' AS q\r\n"
    "FROM \"Track\"  -- a comment \"quoted\"\r\n"
    "WHERE Name LIKE '%\\_%' ESCAPE '\\' AND 1;",
    "SELECT \"a b\" FROM \"t\";",
    // wrapped at blanks; a tab, Java's \u, PHP's {$x}, Pascal's braces and markers of the converter
    "SELECT '" + QString("word ").repeated(50) + "' AS w,\t'\\u0041 {$x} ${y} #13 <CR>>' AS k FROM t -- end \\",
};

enum class TLang { C, CSharp, Java, Pascal, PHP, VB };

struct TTemplate {
    const char* name;
    TLang lang;
    const char* lineBreak;  // what a line break of the SQL reads back as
};
const TTemplate kTemplates[] = {
    {"C / C++", TLang::C, "\r\n"},     {"C#", TLang::CSharp, "\r\n"}, {"Java", TLang::Java, "\n"},
    {"Pascal", TLang::Pascal, "\r\n"}, {"PHP", TLang::PHP, "\n"},     {"VB", TLang::VB, "\r\n"},
};

QString Expected(const QString& sql, const char* lineBreak)
{
    QString s = sql;
    return s.replace(QRegularExpression("\r\n|\r|\n"), QString::fromLatin1(lineBreak));
}

QString Codified(const char* name, const QString& sql)
{
    TStringList names;
    ListCodifyNames(names);
    return CodifySQL(sql, names.IndexOf(QString::fromLatin1(name)));
}

// Reads an expression of string literals the way the language does; false where it would not
// compile or a literal holds an escape the language does not know.
bool ReadExpression(const QString& code, TLang lang, QString& out)
{
    out.clear();
    const QString assign = lang == TLang::Pascal ? ":= " : "= ";
    if (!code.startsWith(assign)) return false;
    int i = int(assign.size());
    const int n = int(code.size());
    const QChar quote = (lang == TLang::Pascal || lang == TLang::PHP) ? u'\'' : u'"';
    const QChar op = lang == TLang::PHP ? u'.' : lang == TLang::VB ? u'&' : u'+';
    bool wantOperand = true;  // an operand must come next (C: adjacent literals need no operator)
    auto skipBlank = [&] {
        while (i < n && (code[i] == u' ' || code[i] == u'\t' || code[i] == u'\r' || code[i] == u'\n')) ++i;
    };
    while (true) {
        skipBlank();
        if (i >= n) return lang == TLang::VB && !wantOperand;
        const QChar c = code[i];
        if (c == u';') {
            ++i;
            skipBlank();
            return !wantOperand && i == n && lang != TLang::VB;
        }
        if (!wantOperand && c == op && lang != TLang::C) {
            ++i;
            wantOperand = true;
            if (lang == TLang::VB) {
                skipBlank();
                if (i < n && code[i] == u'_') ++i;  // the line continues
            }
            continue;
        }
        if (!wantOperand && lang != TLang::C) return false;
        if (c == quote) {
            ++i;
            while (true) {
                if (i >= n || code[i] == u'\r' || code[i] == u'\n') return false;
                const QChar k = code[i++];
                if (k == quote) {
                    // a doubled quote stands for one in Pascal and VB
                    if ((lang == TLang::Pascal || lang == TLang::VB) && i < n && code[i] == quote) {
                        out += quote;
                        ++i;
                        continue;
                    }
                    break;
                }
                if (k != u'\\' || lang == TLang::Pascal || lang == TLang::VB) {
                    out += k;
                    continue;
                }
                if (i >= n) return false;
                const QChar e = code[i++];
                if (lang == TLang::PHP) {
                    // single quotes: only \' and \\ are escapes
                    if (e == u'\'' || e == u'\\') out += e;
                    else out += QString(u'\\') + e;
                    continue;
                }
                switch (e.unicode()) {
                case '\\': out += u'\\'; break;
                case '"': out += u'"'; break;
                case '\'': out += u'\''; break;
                case 'r': out += u'\r'; break;
                case 'n': out += u'\n'; break;
                case 't': out += u'\t'; break;
                default: return false;  // \u, \x, octal: another character than written
                }
            }
            wantOperand = false;
            continue;
        }
        // the line-break names outside the quotes
        const QString rest = code.mid(i);
        static const QRegularExpression pascalChar("^#(\\d+)"), vbChr("^Chr\\((\\d+)\\)");
        if (lang == TLang::Pascal && rest.contains(pascalChar)) {
            const auto m = pascalChar.match(rest);
            out += QChar(m.captured(1).toInt());
            i += int(m.capturedLength());
        } else if (lang == TLang::VB && rest.contains(vbChr)) {
            const auto m = vbChr.match(rest);
            out += QChar(m.captured(1).toInt());
            i += int(m.capturedLength());
        } else if (lang == TLang::PHP && rest.startsWith("PHP_EOL")) {
            out += u'\n';
            i += 7;
        } else {
            return false;
        }
        wantOperand = false;
    }
}

// Runs a program and gives its standard output; empty with a failure when it does not end well.
QByteArray RunProgram(const QString& program, const QStringList& args, const QString& dir)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " " << args.join(' ').toStdString() << ": "
                      << p.readAllStandardError().toStdString() << p.readAllStandardOutput().toStdString();
        return QByteArray();
    }
    return p.readAllStandardOutput();
}

void Write(const QString& path, const QString& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

// One program per language: each SQL text as a variable, printed with a 0x01 byte after it.
struct TProgram {
    const char* file;
    TLang lang;
    const char* head;
    const char* var;    // before each conversion, %1 the number
    const char* print;  // %1 the number
    const char* tail;
};
const TProgram kPrograms[] = {
    {"t.c", TLang::C, "#include <stdio.h>\nint main(void)\n{\n", "    const char* s%1 ",
     "    fputs(s%1, stdout);\n    fputc(1, stdout);\n", "    return 0;\n}\n"},
    {"t.cpp", TLang::C, "#include <cstdio>\nint main()\n{\n", "    const char* s%1 ",
     "    std::fputs(s%1, stdout);\n    std::fputc(1, stdout);\n", "}\n"},
    {"T.java", TLang::Java, "public class T {\npublic static void main(String[] a) throws Exception {\n",
     "String s%1 ", "System.out.write(s%1.getBytes(\"UTF-8\"));\nSystem.out.write(1);\n",
     "System.out.flush();\n}\n}\n"},
    {"t.pas", TLang::Pascal, "program t;\n{$mode objfpc}{$H+}\nvar s: AnsiString;\nbegin\n", "  s ",
     "  Write(s, #1);\n", "end.\n"},
};

}  // namespace

TEST(CodeExportLanguages, EveryBuiltInLiteralReadsBackAsTheSQL)
{
    ASSERT_TRUE(LoadCodifySettings(QString()));
    for (const TTemplate& t : kTemplates)
        for (const QString& sql : kSQL) {
            const QString code = Codified(t.name, sql);
            QString read;
            EXPECT_TRUE(ReadExpression(code, t.lang, read)) << t.name << "\n" << code.toStdString();
            EXPECT_EQ(read, Expected(sql, t.lineBreak)) << t.name << "\n" << code.toStdString();
        }
}

TEST(CodeExportLanguages, TheReaderRefusesWhatALanguageReadsOtherwise)
{
    struct Case {
        TLang lang;
        const char* code;
    };
    // the faults the earlier C row and a double-quoted PHP literal had
    const Case cases[] = {
        {TLang::C, "= \"a\" + \r\n    \"b\";"},         {TLang::C, "= \"a\\x41\";"},
        {TLang::CSharp, "= \"a\"\r\n    \"b\";"},         {TLang::PHP, "= \"$id\";"},
        {TLang::Java, "= \"\\u0041\";"},                   {TLang::Pascal, "= 'a';"},
        {TLang::VB, "= \"a\" & Chr(13) & Chr(10) &\r\n"},
    };
    for (const Case& c : cases) {
        QString read;
        EXPECT_FALSE(ReadExpression(c.code, c.lang, read)) << c.code;
    }
}

TEST(CodeExportLanguages, CompiledFormsPrintTheSQL)
{
    ASSERT_TRUE(LoadCodifySettings(QString()));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const TProgram& p : kPrograms) {
        SCOPED_TRACE(p.file);
        const QString file = QString::fromLatin1(p.file);
        QString compiler;
        QStringList args;
        QString runner;
        QStringList runArgs;
        const QString exe = dir.filePath(file.section('.', 0, 0) + "_" + file.section('.', 1));
        if (file == "t.c") {
            compiler = LODESTAFF_CC;
            args = {"-std=c11", "-Wall", "-Wextra", "-Werror", "-o", exe, file};
        } else if (file == "t.cpp") {
            compiler = LODESTAFF_CXX;
            args = {"-std=c++20", "-Wall", "-Wextra", "-Werror", "-o", exe, file};
        } else if (file == "T.java") {
            compiler = QStandardPaths::findExecutable("javac");
            runner = QStandardPaths::findExecutable("java");
            if (runner.isEmpty()) compiler.clear();
            args = {"-encoding", "UTF-8", file};
            runArgs = {"-cp", dir.path(), "T"};
        } else {
            compiler = QStandardPaths::findExecutable("fpc");
            args = {"-v0", "-o" + exe, file};
        }
        if (compiler.isEmpty()) continue;  // read by the reader above only
        const char* lineBreak = p.lang == TLang::Java ? "\n" : "\r\n";
        const char* name = p.lang == TLang::C ? "C / C++" : p.lang == TLang::Java ? "Java" : "Pascal";
        QString source = QString::fromLatin1(p.head);
        QByteArray expected;
        for (int k = 0; k < kSQL.size(); ++k) {
            source += QString::fromLatin1(p.var).replace("%1", QString::number(k)) + Codified(name, kSQL[k]) +
                      QString::fromLatin1(p.print).replace("%1", QString::number(k));
            expected += Expected(kSQL[k], lineBreak).toUtf8() + '\1';
        }
        source += QString::fromLatin1(p.tail);
        Write(dir.filePath(file), source);
        RunProgram(compiler, args, dir.path());
        const QByteArray got = runner.isEmpty() ? RunProgram(exe, {}, dir.path()) : RunProgram(runner, runArgs, dir.path());
        EXPECT_EQ(got, expected) << source.toStdString();
    }
}
