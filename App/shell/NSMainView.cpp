#include "App/shell/NSMainView.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include "App/ApplicationNames.h"
#include "App/Configuration.h"
#include "App/shell/ViewController.h"

MainWindow::MainWindow(std::unique_ptr<ViewController> content) : m_content(content.release())
{
    setObjectName("MainWindow");
    setWindowTitle(applicationDisplayName());
    setCentralWidget(m_content);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}

GuideWindow::GuideWindow(Configuration& settings)
{
    setObjectName("GuideWindow");
    // The guide has one size: no zoom, no minimise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(applicationDisplayName());
    m_guide = new NSGuideView(settings);
    m_guide->setFixedSize(NSGuideView::kWidth, NSGuideView::kHeight);
    setCentralWidget(m_guide);
}

void GuideWindow::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    if (event->isAccepted() && !m_choiceMade)
        emit closedByUser();
}

NSMainView::NSMainView(Configuration& settings, ContentFactory makeContent, QObject* parent)
    : QObject(parent), m_settings(settings), m_makeContent(std::move(makeContent))
{
}

NSMainView::~NSMainView()
{
    if (NSDownloadPackageView::isWindowLoaded() && NSDownloadPackageView::shareInstance().delegate() == this)
        NSDownloadPackageView::shareInstance().setDelegate(nullptr);
    delete m_guideWindow;
    delete m_mainWindow;
}

void NSMainView::viewDidLoad()
{
    if (m_settings.isGuide())
        ActivationMobileRecovery();
    else
        ActivationPCRecovery();
}

void NSMainView::centreOnScreen(QWidget* window)
{
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The screen's own origin counts: a second screen left of or above the first has one.
    const QRect area = screen->availableGeometry();
    QRect frame = window->frameGeometry();
    frame.moveCenter(area.center());
    window->move(frame.topLeft());
}

void NSMainView::ActivationPCRecovery()
{
    if (!m_mainWindow) {
        m_mainWindow = new MainWindow(m_makeContent());
        if (m_dress)
            m_dress(m_mainWindow);
        connect(m_mainWindow, &MainWindow::closed, this, &NSMainView::lastWindowClosed);
        // The steps take their frame's size; the menu bar comes on top of it.
        m_mainWindow->content()->setMinimumSize(ViewController::kWidth, ViewController::kHeight);
        m_mainWindow->adjustSize();
        m_mainWindow->setMinimumSize(m_mainWindow->size());
    }
    centreOnScreen(m_mainWindow);
    m_mainWindow->show();
    // Showing settles the frame around the contents; the window is centred on its final size.
    centreOnScreen(m_mainWindow);
    m_mainWindow->raise();
    m_mainWindow->activateWindow();
    m_Window = m_mainWindow;
}

void NSMainView::ActivationMobileRecovery()
{
    if (!m_guideWindow) {
        m_guideWindow = new GuideWindow(m_settings);
        if (m_dress)
            m_dress(m_guideWindow);
        connect(m_guideWindow, &GuideWindow::closedByUser, this, &NSMainView::lastWindowClosed);
        m_guideWindow->adjustSize();
        m_guideWindow->setFixedSize(m_guideWindow->size());
    }
    m_guideWindow->guide()->setDelegate(this);
    m_guideWindow->setChoiceMade(false);
    centreOnScreen(m_guideWindow);
    m_guideWindow->show();
    m_guideWindow->raise();
    m_guideWindow->activateWindow();
    m_Window = m_guideWindow;
}

void NSMainView::SelectPCRecovery()
{
    if (m_guideWindow)
        m_guideWindow->setChoiceMade(true);
    ActivationPCRecovery();
}

void NSMainView::SelectMobileRecovery()
{
    if (m_guideWindow)
        m_guideWindow->setChoiceMade(true);
    NSDownloadPackageView& download = NSDownloadPackageView::shareInstance();
    download.DownloadPackage(this);
    download.setDelegate(this);
}

void NSMainView::NSDownloadPackageView_CloseEvent()
{
    // Only the guide's own way to the companion brings the guide back.
    NSDownloadPackageView::shareInstance().setDelegate(nullptr);
    ActivationMobileRecovery();
}
