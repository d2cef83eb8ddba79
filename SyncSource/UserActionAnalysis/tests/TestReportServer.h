// A web server on 127.0.0.1 for the tests: its own thread and event loop, records every request
// it receives and answers with the status and body it was told to, per request when a handler
// decides, or never answers at all.
#pragma once

#include <QByteArray>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct ReceivedRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers; // names lower-cased
    std::string body;
};

struct TestReply {
    int status = 200;
    std::string body = "1";
    // The Content-Length header: the body's length unless told otherwise; none at all when
    // announceLength is false, so that the body ends with the connection.
    bool announceLength = true;
    std::optional<long long> claimedLength;
    int delayMs = 0;     // waits this long before answering
    bool silent = false; // never answers
};

inline TestReply replyOf(int status, const std::string& body)
{
    TestReply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

// Accepts and reads, but never writes a reply.
inline TestReply silentReply()
{
    TestReply reply;
    reply.silent = true;
    return reply;
}

// The request timeout a test sets for a reply: short only where the server stays silent, so that
// a loaded machine never turns a late answer into a timeout.
inline int timeoutFor(const TestReply& reply)
{
    return reply.silent ? 300 : 10000;
}

class TestReportServer : public QThread {
public:
    TestReportServer()
    {
        std::future<quint16> ready = m_port.get_future();
        start();
        m_portNumber = ready.get();
    }
    ~TestReportServer() override
    {
        quit();
        wait();
    }

    quint16 port() const { return m_portNumber; }
    std::string host() const { return "127.0.0.1:" + std::to_string(m_portNumber); }

    void answer(int status, const std::string& body)
    {
        const TestReply reply = replyOf(status, body);
        answerWith([reply](const ReceivedRequest&) { return reply; });
    }
    // Accepts and reads, but never writes a reply.
    void stayQuiet()
    {
        answerWith([](const ReceivedRequest&) { return silentReply(); });
    }
    // Decides each reply; runs on the server's thread.
    void answerWith(std::function<TestReply(const ReceivedRequest&)> handler)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_handler = std::move(handler);
    }
    std::vector<ReceivedRequest> received() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_received;
    }

protected:
    void run() override
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                auto* buffer = new QByteArray;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    ReceivedRequest request;
                    if (!parse(*buffer, request))
                        return;
                    buffer->clear();
                    TestReply reply;
                    {
                        std::lock_guard<std::mutex> lock(m_lock);
                        m_received.push_back(request);
                        reply = m_handler(request);
                    }
                    if (reply.silent)
                        return;
                    QPointer<QTcpSocket> target(socket);
                    QTimer::singleShot(reply.delayMs, socket, [target, reply] {
                        if (target)
                            write(target, reply);
                    });
                });
                QObject::connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        m_port.set_value(server.serverPort());
        exec();
    }

private:
    static void write(QTcpSocket* socket, const TestReply& reply)
    {
        std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " Test\r\n";
        if (reply.announceLength)
            head += "Content-Length: " +
                    std::to_string(reply.claimedLength.value_or(static_cast<long long>(reply.body.size()))) + "\r\n";
        head += "Content-Type: text/plain\r\nConnection: close\r\n\r\n";
        const std::string all = head + reply.body;
        socket->write(all.data(), static_cast<qint64>(all.size()));
        socket->disconnectFromHost();
    }

    // True once the whole request (headers and Content-Length bytes of body) is in.
    static bool parse(const QByteArray& data, ReceivedRequest& out)
    {
        const qsizetype end = data.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        const QList<QByteArray> lines = data.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        out.method = first.value(0).toStdString();
        out.path = first.value(1).toStdString();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                out.headers[lines[i].left(colon).trimmed().toLower().toStdString()] =
                    lines[i].mid(colon + 1).trimmed().toStdString();
        }
        const auto length = out.headers.find("content-length");
        const qsizetype need = length == out.headers.end() ? 0 : std::stoll(length->second);
        if (data.size() - (end + 4) < need)
            return false;
        out.body = data.mid(end + 4, need).toStdString();
        return true;
    }

    std::promise<quint16> m_port;
    quint16 m_portNumber = 0;
    mutable std::mutex m_lock;
    std::function<TestReply(const ReceivedRequest&)> m_handler = [](const ReceivedRequest&) { return TestReply(); };
    std::vector<ReceivedRequest> m_received;
};
