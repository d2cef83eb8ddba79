#include "ServiceWindowFixture.h"

void ServiceWindowTest::writeLanguageFiles()
{
    const std::map<std::string, std::string> urls = urlTexts();
    for (const char* code : {"EN", "CN"}) {
        QFile in(QString(VELMOR_LANGUAGE_DIR) + "/" + code + ".plist");
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(in.readAll());
        for (const auto& [key, value] : urls) {
            const QRegularExpression entry("(<key>" + QString::fromStdString(key) +
                                           "</key>\\s*<string>)[^<]*(</string>)");
            ASSERT_TRUE(text.contains(entry)) << key;
            text.replace(entry, "\\1" + QString::fromStdString(value).toHtmlEscaped() + "\\2");
        }
        QFile out(QString::fromStdString(languages.file(std::string(code) + ".plist")));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text.toUtf8());
    }
}
void ServiceWindowTest::writeDefaults()
{
    std::map<std::string, std::string> values = {{"Partner", "0"},
                                                 {"Product", "2"},
                                                 {"Language", "0"},
                                                 {"FeedbackServer", server.host()},
                                                 {"FeedbackSignKey", "Q7mW2zK9xT4pL8vN3cR6yB1hF5jD0sGa"}};
    for (const auto& [k, v] : extraDefaults)
        values[k] = v;
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (const auto& [k, v] : values)
        xml += "\t<key>" + k + "</key>\n\t<string>" + QString::fromStdString(v).toHtmlEscaped().toStdString() +
               "</string>\n";
    xml += "</dict>\n</plist>\n";
    QFile out(QString::fromStdString(settingsDir.file("Configuration.plist")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(xml.data(), static_cast<qint64>(xml.size()));
}
