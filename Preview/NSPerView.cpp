#include "Preview/NSPerView.h"

#include <QBuffer>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMimeDatabase>
#include <QPdfDocument>
#include <QPdfView>
#include <QPlainTextEdit>
#include <QStringDecoder>

#include "App/Appearance.h"
#include "App/NSLanguageText.h"
#include "App/PictureDecoder.h"
#include "App/core/StringHelpers.h"
#include "Preview/PictureView.h"
#include "Results/core/FileTypeIcons.h"

namespace {

constexpr qint64 kHeadBytes = 64 * 1024;

QString recoveryText(const char* key) { return QString::fromStdString(NSLanguageText::RecoveryView(key)); }

// Well-formed UTF-8 without zero bytes; a sequence cut by the end of a longer file counts.
bool looksLikeText(const QByteArray& head, bool cut)
{
    if (head.contains('\0'))
        return false;
    QByteArray whole = head;
    if (cut) {
        // Drop a sequence that the head cuts short.
        int back = 0;
        while (back < 3 && back < whole.size() && (uchar(whole[whole.size() - 1 - back]) & 0xC0) == 0x80)
            ++back;
        if (back < whole.size() && (uchar(whole[whole.size() - 1 - back]) & 0x80))
            whole.chop(back + 1);
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)QString(utf8.decode(whole));
    return !utf8.hasError();
}

} // namespace

NSPerView::NSPerView(QWidget* parent) : QStackedWidget(parent)
{
    addWidget(new QWidget(this)); // nothing shown yet
    m_picture = new PictureView(this);
    addWidget(m_picture);
    m_pdf = new QPdfDocument(this);
    m_pdfView = new QPdfView(this);
    m_pdfView->setDocument(m_pdf);
    m_pdfView->setPageMode(QPdfView::PageMode::MultiPage);
    m_pdfView->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    addWidget(m_pdfView);
    m_text = new QPlainTextEdit(this);
    m_text->setReadOnly(true);
    m_text->setFrameShape(QFrame::NoFrame);
    addWidget(m_text);
    m_factsPage = new QWidget(this);
    auto* facts = new QHBoxLayout(m_factsPage);
    facts->addStretch();
    m_factsIcon = new QLabel(m_factsPage);
    facts->addWidget(m_factsIcon);
    facts->addSpacing(18);
    m_facts = new QLabel(m_factsPage);
    m_facts->setTextFormat(Qt::PlainText);
    m_facts->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_facts->setWordWrap(true);
    m_facts->setMaximumWidth(460);
    facts->addWidget(m_facts);
    facts->addStretch();
    addWidget(m_factsPage);
    UpdateViewDarkAqua();
}

void NSPerView::ShowResources(const QString& path, const QString& displayName)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const qint64 size = file.size();
    const QByteArray head = file.read(kHeadBytes);
    file.close();
    if (!showPdf(path) && !showPicture(path, head, size) && !showText(path, head, size))
        showFacts(path, displayName, size);
    show();
}

bool NSPerView::showPdf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.peek(5).startsWith("%PDF-"))
        return false;
    m_pdf->load(path);
    if (m_pdf->status() != QPdfDocument::Status::Ready || m_pdf->pageCount() < 1)
        return false;
    setCurrentWidget(m_pdfView);
    m_shown = Shown::Pdf;
    return true;
}

bool NSPerView::showPicture(const QString& path, const QByteArray& head, qint64 size)
{
    QBuffer probe;
    probe.setData(head);
    probe.open(QIODevice::ReadOnly);
    const bool known = !QImageReader::imageFormat(&probe).isEmpty() || head.startsWith("8BPS");
    if (!known || size > kLargestPicture)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    const QImage picture = decodePictureBytes(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    if (picture.isNull())
        return false;
    m_picture->setPicture(picture);
    setCurrentWidget(m_picture);
    m_shown = Shown::Picture;
    return true;
}

bool NSPerView::showText(const QString& path, const QByteArray& head, qint64 size)
{
    if (head.isEmpty() || !looksLikeText(head, size > head.size()))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8);
    m_text->setPlainText(utf8.decode(file.read(kLongestText)));
    setCurrentWidget(m_text);
    m_shown = Shown::Text;
    return true;
}

void NSPerView::showFacts(const QString& path, const QString& displayName, qint64 size)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    m_factsName = displayName;
    m_facts->setText(recoveryText("SelecAllNameBt") + QStringLiteral(": ") + displayName + QStringLiteral("\n") +
                     recoveryText("ListSizeTitle") + QStringLiteral(": ") +
                     QString::fromStdString(byte(uint64_t(size))) + QStringLiteral("\n") +
                     recoveryText("ListTypeTitle") + QStringLiteral(": ") + type.comment() + QStringLiteral("\n") +
                     type.name());
    setCurrentWidget(m_factsPage);
    m_shown = Shown::Facts;
    UpdateViewDarkAqua();
}

void NSPerView::UpdateViewDarkAqua()
{
    const bool light = isLightAppearance(this);
    if (!m_factsName.isEmpty())
        m_factsIcon->setPixmap(
            appearanceImage(QString::fromStdString(FileLogoName(m_factsName.toStdString())), light)
                .scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void NSPerView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        UpdateViewDarkAqua();
    QStackedWidget::changeEvent(event);
}
