#include "Results/core/FileTypeIcons.h"

#include <set>
#include <unordered_map>

#include "App/core/StringHelpers.h"

namespace {

const std::unordered_map<std::string, std::string>& logoTable()
{
    static const std::unordered_map<std::string, std::string> table = {
        {".png", "png.png"},     {".jpg", "jpg.png"},     {".jpeg", "jpg.png"},         {".bmp", "bmp.png"},
        {".ico", "ico.png"},     {".pdf", "pdf.png"},     {".gif", "gif.png"},          {".7z", "7z.png"},
        {".rar", "rar.png"},     {".iso", "iso.png"},     {".cab", "cab.png"},          {".jar", "jar.png"},
        {".tgz", "tgz.png"},     {".db", "db.png"},       {".ttf", "ttf.png"},          {".txt", "txt.png"},
        {".ini", "ini.png"},     {".cad", "cad.png"},     {".css", "css.png"},          {".docx", "docx.png"},
        {".doc", "docx.png"},    {".exe", "exe.png"},     {".java", "java.png"},        {".php", "php.png"},
        {".ppt", "ppt.png"},     {".pptx", "pptx.png"},   {".word", "word.png"},        {".xlsx", "xlsx.png"},
        {".xls", "xlsx.png"},    {".xlsxlsx", "xlsx.png"}, {".xml", "xml.png"},         {".zip", "zip.png"},
        {".key", "keynote.png"}, {".pages", "pages.png"}, {".numbers", "numbers.png"},  {".amr", "amr.png"},
        {".swf", "swf.png"},     {".ape", "ape.png"},     {".mp3", "mp3.png"},          {".wav", "wav.png"},
        {".mid", "mid.png"},     {".avi", "avi.png"},     {".mp4", "mp4.png"},          {".mov", "mov.png"},
        {".3gp", "3gp.png"},     {".mpg", "mpg.png"},     {".icc", "icc.png"},          {".fileico", "v6-fileico.png"},
    };
    return table;
}

} // namespace

const std::string& FileLogoName(const std::string& fileName)
{
    const auto& table = logoTable();
    auto it = table.find(Suffix(fileName));
    return it != table.end() ? it->second : table.at(".fileico");
}

std::vector<std::string> FileLogoNames()
{
    std::set<std::string> names;
    for (const auto& [suffix, image] : logoTable())
        names.insert(image);
    return {names.begin(), names.end()};
}
