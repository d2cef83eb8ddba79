#include "file_support/common/FileSupportTable.h"

#include "file_support/file_picture/PictureSupport.h"

// The full order is: cabinet, PNG, ISO, JPEG, AMR, CAD, RAR, ZIP, BMP, gzip, 7z, MP3, QuickTime,
// Photoshop, GIF, SWF, camera raw, icon, SQLite, RIFF, Ogg, Outlook, PDF, PE, office and the
// signature-module adapter last. Each family's handlers take their place here as they are built.
const std::vector<FileSupportEntry>& fileSupportTable()
{
    static const std::vector<FileSupportEntry> table = {
        {createFileSupport<CFilePngSupport>},
        {createFileSupport<CFileJpgSupport>},
        {createFileSupport<CFileBmpSupport>},
        {createFileSupport<CFilePsdSupport>},
        {createFileSupport<CFileGifSupport>},
        {createFileSupport<CFileICOSupport>},
    };
    return table;
}
