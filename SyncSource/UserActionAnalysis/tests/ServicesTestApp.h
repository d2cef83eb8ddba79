// The one application of the services' tests: the offscreen QApplication of the interface tests,
// with every request going to 127.0.0.1 directly, never through a proxy.
#pragma once

#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <cstdlib>

#include "App/tests/QtTestApp.h"

inline QApplication& servicesTestApp()
{
    static QApplication* app = [] {
        for (const char* v : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            ::unsetenv(v);
        QApplication* a = &qtTestApp();
        QNetworkProxyFactory::setUseSystemConfiguration(false);
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        return a;
    }();
    return *app;
}
