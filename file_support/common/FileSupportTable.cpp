#include "file_support/common/FileSupportTable.h"

#include "file_support/file_archive/ArchiveSupport.h"
#include "file_support/file_camera/CFileCameraSupport.h"
#include "file_support/file_document/DocumentSupport.h"
#include "file_support/file_media/MediaSupport.h"
#include "file_support/file_office/CFileOfficeSupport.h"
#include "file_support/file_picture/PictureSupport.h"
#include "file_support/file_zip/CFileZipSupport.h"

// The signature-module adapter takes the last place, after the office handler.
const std::vector<FileSupportEntry>& fileSupportTable()
{
    static const std::vector<FileSupportEntry> table = {
        {createFileSupport<CFileCabSupport>},
        {createFileSupport<CFilePngSupport>},
        {createFileSupport<CFileISOSupport>},
        {createFileSupport<CFileJpgSupport>},
        {createFileSupport<CFileAmrSupport>},
        {createFileSupport<CFileCADSupport>},
        {createFileSupport<CFileRarSupport>},
        {createFileSupport<CFileZipSupport>},
        {createFileSupport<CFileBmpSupport>},
        {createFileSupport<CFileGZipSupport>},
        {createFileSupport<CFile7zSupport>},
        {createFileSupport<CFileMP3Support>},
        {createFileSupport<CFileMovSupport>},
        {createFileSupport<CFilePsdSupport>},
        {createFileSupport<CFileGifSupport>},
        {createFileSupport<CFileSwfSupport>},
        {createFileSupport<CFileCameraSupport>},
        {createFileSupport<CFileICOSupport>},
        {createFileSupport<CFileSqlSupport>},
        {createFileSupport<CFileRiffSupport>},
        {createFileSupport<CFileOGGSupport>},
        {createFileSupport<CFileOutlookSupport>},
        {createFileSupport<CFilePDFSupport>},
        {createFileSupport<CFileExeSupport>},
        {createFileSupport<CFileOfficeSupport>},
    };
    return table;
}
