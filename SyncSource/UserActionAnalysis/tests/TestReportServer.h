// A report server on 127.0.0.1 for the tests: its own thread and event loop, records every POST
// it receives and answers with the status and body it was told to, or never answers at all.
#pragma once

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct ReceivedRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers; // names lower-cased
    std::string body;
};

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
        std::lock_guard<std::mutex> lock(m_lock);
        m_status = status;
        m_body = body;
        m_silent = false;
    }
    // Accepts and reads, but never writes a reply.
    void stayQuiet()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_silent = true;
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
                    int status;
                    std::string body;
                    bool silent;
                    {
                        std::lock_guard<std::mutex> lock(m_lock);
                        m_received.push_back(request);
                        status = m_status;
                        body = m_body;
                        silent = m_silent;
                    }
                    if (silent)
                        return;
                    const std::string reply = "HTTP/1.1 " + std::to_string(status) + " Test\r\nContent-Length: " +
                                              std::to_string(body.size()) +
                                              "\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n" + body;
                    socket->write(reply.data(), static_cast<qint64>(reply.size()));
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        m_port.set_value(server.serverPort());
        exec();
    }

private:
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
    int m_status = 200;
    std::string m_body = "1";
    bool m_silent = false;
    std::vector<ReceivedRequest> m_received;
};
