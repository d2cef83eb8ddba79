#include "AppInterfaceHooks.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include "Configuration.h"
#include "NSLanguageText.h"
#include "PictureDecoder.h"

QtMainQueue::QtMainQueue() : m_receiver(new QObject) {}

QtMainQueue::~QtMainQueue() { m_receiver->deleteLater(); }

void QtMainQueue::async(platform::Block block)
{
    QMetaObject::invokeMethod(m_receiver, [b = std::move(block)] { b(); }, Qt::QueuedConnection);
}

bool QtMainQueue::isCurrentThread() const { return QThread::currentThread() == m_receiver->thread(); }

int AppInterfaceHooks::runModalAlert(const platform::AlertText& alert)
{
    int answer = 1000;
    // The engine calls from its own threads; the box always runs on the GUI thread.
    platform::mainQueue().sync([&] {
        QMessageBox box;
        box.setIcon(QMessageBox::Information);
        box.setText(QString::fromStdString(alert.message.empty() ? alert.informative : alert.message));
        if (!alert.message.empty())
            box.setInformativeText(QString::fromStdString(alert.informative));
        std::vector<QAbstractButton*> buttons;
        for (const auto& title : alert.buttons)
            buttons.push_back(box.addButton(QString::fromStdString(title), QMessageBox::AcceptRole));
        if (buttons.empty())
            buttons.push_back(box.addButton(QMessageBox::Ok));
        box.exec();
        for (size_t i = 0; i < buttons.size(); ++i)
            if (box.clickedButton() == buttons[i])
                answer = 1000 + static_cast<int>(i);
    });
    return answer;
}

std::string AppInterfaceHooks::languageText(const std::string& section, const std::string& key)
{
    return NSLanguageText::shareInstance().text(section, key);
}

int64_t AppInterfaceHooks::languageNumber() { return Configuration::shareInstance().getLanguage(); }

bool AppInterfaceHooks::isSIP() { return Configuration::shareInstance().isSIP(); }

bool AppInterfaceHooks::decodePicture(const uint8_t* data, size_t size, int maxEdge, platform::EncodedPicture& out)
{
    QImage image = decodePictureBytes(data, size, maxEdge);
    if (image.isNull())
        return false;
    out.width = image.width();
    out.height = image.height();
    if (maxEdge > 0 && (image.width() > maxEdge || image.height() > maxEdge))
        image = image.scaled(maxEdge, maxEdge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return false;
    out.png.assign(png.begin(), png.end());
    return true;
}

void installInterfaceHooks()
{
    static QtMainQueue queue;
    static AppInterfaceHooks hooks;
    platform::setMainQueue(&queue);
    platform::setHooks(&hooks);
}
