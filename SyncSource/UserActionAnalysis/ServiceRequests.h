// The HTTP plumbing the maker's services share: requests that give up after a time without
// transfer (Qt waits for ever by default), waiting for a reply without taking the user's
// input, and the checks on what came back.
#pragma once

#include <QNetworkRequest>
#include <QUrl>

class QNetworkReply;

// How long a request of the maker's services may go without any transfer.
constexpr int kServiceRequestTimeoutMs = 30000;

QNetworkRequest serviceRequest(const QUrl& url, int timeoutMs);

// Runs a local event loop until the reply has finished. Input events wait meanwhile, so the
// user cannot act in the window while the main thread waits for the server.
void waitForReply(QNetworkReply* reply);

// What the reply brought; empty for one that failed before any body arrived.
QByteArray replyBody(QNetworkReply* reply);

// Whether the reply carries an HTTP status of 200 to 299.
bool hasSuccessStatus(const QNetworkReply* reply);

// Only web addresses leave the program: a "file:" or any other scheme from a reply or a text is
// never opened or fetched.
bool isWebAddress(const QUrl& url);
