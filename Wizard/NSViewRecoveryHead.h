// The scan header of the result page: progress bar, progress and time texts, pause, resume and
// stop. The scan logic lives in RecoveryHeadController; this widget shows it and runs its timers.
#pragma once

#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <memory>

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
    QToolButton* StartBt() const { return m_startBt; }
    QToolButton* StopBt() const { return m_stopBt; }
    QToolButton* PauseBt() const { return m_pauseBt; }
    double barFraction() const { return m_fraction; }

public slots:
    void StopBtEvent();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutControls();
    void restart();

    std::unique_ptr<RecoveryHeadController> m_core;
    QWidget* m_bar;
    QLabel* m_scanningText;
    QLabel* m_scanTimeText;
    QToolButton* m_startBt;
    QToolButton* m_stopBt;
    QToolButton* m_pauseBt;
    QTimer m_timerSearch;
    QTimer m_timerRefreshDelete;
    QTimer m_saveScanRecordTimer;
    double m_fraction = 0;
};
