#include "ServiceWindowKit.h"

#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "Appearance.h"

QRect bottomUpFrame(const QWidget* parent, int x, int y, int width, int height)
{
    return QRect(x, parent->height() - y - height, width, height);
}

void setBottomUpFrame(QWidget* widget, int x, int y, int width, int height)
{
    widget->setGeometry(bottomUpFrame(widget->parentWidget(), x, y, width, height));
}

void setBottomUpOrigin(QWidget* widget, int x, int y)
{
    setBottomUpFrame(widget, x, y, widget->width(), widget->height());
}

ServiceWindow::ServiceWindow(int width, int height, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setFixedSize(width, height);
}

void ServiceWindow::present()
{
    show();
    raise();
    activateWindow();
}

void ServiceWindow::appearanceReady()
{
    m_appearanceReady = true;
    UpdateViewDarkAqua();
}

void ServiceWindow::changeEvent(QEvent* event)
{
    if (m_appearanceReady &&
        (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange))
        UpdateViewDarkAqua();
    QWidget::changeEvent(event);
}

void showBackgroundStrip(QLabel* strip, bool light)
{
    strip->setScaledContents(true);
    strip->setPixmap(appearanceImage(QStringLiteral("v6-bottom_background"), light));
}

void makeAccentButton(QPushButton* button)
{
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: white; background: rgb(45, 118, 220); border: none;"
                                         " border-radius: 5px; padding: 2px 12px; }"
                                         "QPushButton:pressed { background: rgb(32, 96, 186); }"
                                         "QPushButton:disabled { background: rgb(150, 170, 200); }"));
}

void makePlainButton(QPushButton* button)
{
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: black; background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                       " stop:0 white, stop:1 rgb(236, 238, 241)); border: 1px solid rgb(190, 194, 200);"
                       " border-radius: 5px; padding: 2px 10px; }"
                       "QPushButton:pressed { background: rgb(222, 226, 232); }"));
}

QMessageBox* showServiceMessage(QWidget* window, bool sheet, const QString& message, const QString& informative,
                                const QString& button)
{
    auto* box = new QMessageBox(sheet ? window : nullptr);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Information);
    box->setTextFormat(Qt::PlainText);
    box->setText(message);
    box->setInformativeText(informative);
    // Qt guesses rich text for the informative line; a server's message must show as written.
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
    box->addButton(button, QMessageBox::AcceptRole);
    if (sheet) {
        box->open();
    } else {
        box->setWindowModality(Qt::ApplicationModal);
        box->show();
    }
    return box;
}
