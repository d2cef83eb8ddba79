#include "file_support/common/FileSupportTable.h"

#include "file_support/file_archive/ArchiveSupport.h"
#include "file_support/file_camera/CFileCameraSupport.h"
#include "file_support/file_document/DocumentSupport.h"
#include "file_support/file_media/MediaSupport.h"
#include "file_support/file_office/CFileOfficeSupport.h"
#include "file_support/file_other/CFileOtherSupport.h"
#include "file_support/file_picture/PictureSupport.h"
#include "file_support/file_zip/CFileZipSupport.h"

// In the order the driver creates and tries them; the signature-module adapter is last and
// rebuilds its engine when it is created.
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
        {createFileSupport<CFileGifSupport>, nullptr, CFileGifSupport::HeaderBytes},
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
        {createFileSupport<CFileOtherSupport>, CFileOtherSupport::prepare, CFileOtherSupport::HeaderBytes},
    };
    return table;
}
