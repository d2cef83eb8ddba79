// The document window: a text file, or the listing of an archive or disc image, as plain text.
// Only well-formed UTF-8 is shown.
#pragma once

#include "Preview/PreviewWindow.h"

class QPlainTextEdit;

class NSPreViewDocument : public FilePreviewWindow {
    Q_OBJECT
public:
    explicit NSPreViewDocument(QWidget* parent = nullptr);
    void LoadingData() override;

    QLabel* Text() const { return m_Text; }
    QPlainTextEdit* DocumentText() const { return m_DocumentText; }

protected:
    void showLoading() override;
    int loadDelayMs() const override { return 500; }
    // The preview object again: for an archive its listing, for a text its own bytes.
    std::vector<uint8_t> hexBytes(uint64_t& fullSize) override;

private:
    PreviewPtr documentPreview(bool& noBytes) const;

    QLabel* m_Text = nullptr;
    QPlainTextEdit* m_DocumentText = nullptr;
};
