#include "Wizard/core/ScanRecordFile.h"

#include "platform/XdgFolders.h"

namespace {

PlistValue textsValue(const RecordTexts& texts)
{
    PlistValue d = PlistValue::Dictionary();
    for (const auto& [k, v] : texts)
        d.dictionary[k] = PlistValue::Text(v);
    return d;
}

// The texts of a dictionary, moved out of it.
RecordTexts takeTexts(PlistValue& dict)
{
    RecordTexts out;
    for (auto& [k, v] : dict.dictionary)
        if (v.kind == PlistValue::Kind::Text)
            out.emplace(k, std::move(v.text));
    return out;
}

std::optional<ScanResumeRecord> recordOf(PlistValue& root)
{
    auto disk = root.dictionary.find("DiskInfo");
    if (disk == root.dictionary.end() || disk->second.kind != PlistValue::Kind::Dictionary)
        return std::nullopt;
    ScanResumeRecord r;
    if (const PlistValue* types = disk->second.find("ScanFileType"))
        for (const auto& t : types->array)
            if (t.kind == PlistValue::Kind::Text)
                r.ScanFileType.push_back(t.text);
    r.DiskInfo = takeTexts(disk->second);
    auto data = root.dictionary.find("ScanData");
    if (data != root.dictionary.end()) {
        r.ScanData.reserve(data->second.array.size());
        for (auto& e : data->second.array)
            if (e.kind == PlistValue::Kind::Dictionary) {
                r.ScanData.push_back(takeTexts(e));
                e = PlistValue(); // each entry's copy goes as soon as it has been taken
            }
    }
    return r;
}

} // namespace

ScanRecordWriter::ScanRecordWriter(const RecordTexts& diskInfo, const std::vector<std::string>& scanFileType,
                                   uint64_t maxBytes)
    : m_maxBytes(maxBytes)
{
    PlistValue disk = textsValue(diskInfo);
    PlistValue types = PlistValue::Array();
    for (const auto& t : scanFileType)
        types.array.push_back(PlistValue::Text(t));
    disk.dictionary["ScanFileType"] = std::move(types);
    m_xml.add("DiskInfo", disk);
    m_xml.beginArray("ScanData");
}

bool ScanRecordWriter::add(const RecordTexts& entry)
{
    if (m_tooLarge)
        return false;
    m_xml.addItem(textsValue(entry));
    m_tooLarge = m_xml.size() > m_maxBytes;
    return !m_tooLarge;
}

bool ScanRecordWriter::write(const std::string& path)
{
    if (m_tooLarge)
        return false;
    m_xml.endArray();
    const std::string xml = m_xml.finish();
    return !xml.empty() && writeFileAtomically(path, xml);
}

bool writeScanResumeRecord(const std::string& path, const ScanResumeRecord& record)
{
    ScanRecordWriter writer(record.DiskInfo, record.ScanFileType);
    for (const auto& e : record.ScanData)
        if (!writer.add(e))
            return false;
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !platform::makeFolders(path.substr(0, slash), 0700))
        return false;
    return writer.write(path);
}

std::optional<ScanResumeRecord> readScanRecord(const std::string& path)
{
    PlistValue root;
    if (readPlistValue(path, root, kMaxReadScanRecordBytes) != PlistRead::Ok)
        return std::nullopt;
    return recordOf(root);
}

std::optional<ScanResumeRecord> parseScanRecord(const void* data, size_t size)
{
    PlistValue root;
    if (size > kMaxReadScanRecordBytes || parsePlistValue(data, size, root) != PlistRead::Ok)
        return std::nullopt;
    return recordOf(root);
}
