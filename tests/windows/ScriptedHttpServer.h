#pragma once
// A scripted HTTP server on 127.0.0.1 for the update check: raw responses per path, and each
// request's path and headers recorded.
#include <QHash>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <utility>

struct TSeenRequest {
    QByteArray Path;
    QHash<QByteArray, QByteArray> Headers;   // names in lower case
};

class TScriptedHttpServer : public QObject {
public:
    TScriptedHttpServer()
    {
        fServer.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        QObject::connect(&fServer, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = fServer.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { onRead(s); });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    quint16 Port() const { return fServer.serverPort(); }
    QString Base() const { return QStringLiteral("http://127.0.0.1:") + QString::number(Port()); }
    // The raw bytes sent for Path; an empty answer closes the connection without a reply.
    void Answer(const QByteArray& Path, const QByteArray& Raw) { fAnswers[Path] = Raw; }
    // For Path: Head, then one byte of body every IntervalMs for as long as the client listens.
    void Trickle(const QByteArray& Path, const QByteArray& Head, int IntervalMs) { fTrickles[Path] = {Head, IntervalMs}; }
    // A 200 reply with Body.
    static QByteArray Ok(const QByteArray& Body)
    {
        return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(Body.size())
               + "\r\nConnection: close\r\n\r\n" + Body;
    }
    static QByteArray Status(const QByteArray& Line, const QByteArray& Extra = {})
    {
        return "HTTP/1.1 " + Line + "\r\n" + Extra + "Content-Length: 0\r\nConnection: close\r\n\r\n";
    }
    QList<TSeenRequest> Seen;

private:
    void onRead(QTcpSocket* s)
    {
        QByteArray& buf = fBuffers[s];
        buf += s->readAll();
        const qsizetype end = buf.indexOf("\r\n\r\n");
        if (end < 0) return;
        const QList<QByteArray> lines = buf.left(end).split('\n');
        TSeenRequest r;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        r.Path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype c = lines[i].indexOf(':');
            if (c > 0) r.Headers[lines[i].left(c).trimmed().toLower()] = lines[i].mid(c + 1).trimmed();
        }
        Seen << r;
        fBuffers.remove(s);
        if (fTrickles.contains(r.Path)) {
            const auto [head, interval] = fTrickles.value(r.Path);
            s->write(head);
            auto* t = new QTimer(s);
            QObject::connect(t, &QTimer::timeout, s, [s] { s->write("x"); s->flush(); });
            t->start(interval);
            return;
        }
        const QByteArray raw = fAnswers.value(r.Path);
        if (!raw.isEmpty()) s->write(raw);
        s->flush();
        s->disconnectFromHost();
    }
    QTcpServer fServer;
    QHash<QByteArray, QByteArray> fAnswers;
    QHash<QByteArray, std::pair<QByteArray, int>> fTrickles;
    QHash<QTcpSocket*, QByteArray> fBuffers;
};
