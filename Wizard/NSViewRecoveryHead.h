// The scan header of the result page: progress bar, progress and time texts, pause, resume and
// stop. The scan logic lives in RecoveryHeadController; this widget shows it and runs its timers.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "App/ColorViews.h"
#include "Wizard/core/RecoveryHeadController.h"

class NSViewRecoveryHead : public QWidget, public RecoveryHeadView {
    Q_OBJECT
public:
    explicit NSViewRecoveryHead(std::unique_ptr<ScanSource> source, QWidget* parent = nullptr);
    ~NSViewRecoveryHead() override;

    RecoveryHeadController& core() { return *m_core; }

    // RecoveryHeadView
    void displayChanged(const RecoveryHeadDisplay& display) override;
    void showAlert(const std::string& informative, const std::string& button, std::function<void()> then) override;
    void offerRestart() override;

    QLabel* ScanningText() const { return m_scanningText; }
    QLabel* ScanTimeText() const { return m_scanTimeText; }
    QPushButton* StartBt() const { return m_startBt; }
    QPushButton* StopBt() const { return m_stopBt; }
    QPushButton* PauseBt() const { return m_pauseBt; }
    NSProgressBlueColorView* pNSProgressBlueColorView() const { return m_bar; }
    double barFraction() const { return m_fraction; }
    // The texts' colours and the buttons' pictures of the appearance.
    void UpdateViewDarkAqua();

public slots:
    void StopBtEvent();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void layoutControls();
    void restart();
    void restartRefused();

    std::unique_ptr<RecoveryHeadController> m_core;
    NSProgressBlueColorView* m_bar;
    QLabel* m_scanningText;
    QLabel* m_scanTimeText;
    QPushButton* m_startBt;
    QPushButton* m_stopBt;
    QPushButton* m_pauseBt;
    QTimer m_timerSearch;
    QTimer m_timerRefreshDelete;
    QTimer m_saveScanRecordTimer;
    double m_fraction = 0;
};
