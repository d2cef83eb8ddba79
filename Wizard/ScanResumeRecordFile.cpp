#include "Wizard/ScanResumeRecordFile.h"

#include "PropertyList.h"
#include "platform/XdgFolders.h"

namespace {

PlistValue textsValue(const RecordTexts& texts)
{
    PlistValue d = PlistValue::Dictionary();
    for (const auto& [k, v] : texts)
        d.dictionary[k] = PlistValue::Text(v);
    return d;
}

RecordTexts texts(const PlistValue& dict)
{
    RecordTexts out;
    for (const auto& [k, v] : dict.dictionary)
        if (v.kind == PlistValue::Kind::Text)
            out[k] = v.text;
    return out;
}

} // namespace

bool writeScanResumeRecord(const std::string& path, const ScanResumeRecord& record)
{
    PlistValue disk = textsValue(record.DiskInfo);
    PlistValue types = PlistValue::Array();
    for (const auto& t : record.ScanFileType)
        types.array.push_back(PlistValue::Text(t));
    disk.dictionary["ScanFileType"] = std::move(types);
    PlistValue data = PlistValue::Array();
    data.array.reserve(record.ScanData.size());
    for (const auto& e : record.ScanData)
        data.array.push_back(textsValue(e));
    PlistValue root = PlistValue::Dictionary();
    root.dictionary["DiskInfo"] = std::move(disk);
    root.dictionary["ScanData"] = std::move(data);
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !platform::makeFolders(path.substr(0, slash), 0700))
        return false;
    return writeFileAtomically(path, plistValueXml(root));
}

std::optional<ScanResumeRecord> readScanResumeRecord(const std::string& path)
{
    PlistValue root;
    if (readPlistValue(path, root) != PlistRead::Ok)
        return std::nullopt;
    const PlistValue* disk = root.find("DiskInfo");
    if (!disk || disk->kind != PlistValue::Kind::Dictionary)
        return std::nullopt;
    ScanResumeRecord r;
    r.DiskInfo = texts(*disk);
    if (const PlistValue* types = disk->find("ScanFileType"))
        for (const auto& t : types->array)
            if (t.kind == PlistValue::Kind::Text)
                r.ScanFileType.push_back(t.text);
    if (const PlistValue* data = root.find("ScanData"))
        for (const auto& e : data->array)
            if (e.kind == PlistValue::Kind::Dictionary)
                r.ScanData.push_back(texts(e));
    return r;
}
