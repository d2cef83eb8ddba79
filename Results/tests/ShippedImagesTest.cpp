// Every picture the program names is drawn at build time in both appearances: each name of the
// type-icon table, the tree icons and the disk-list icons loads through the one image route as a
// light and a "_black" picture of its size, with its "@2x" double beside it.
#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QString>

#include "App/Appearance.h"
#include "App/ResourcePaths.h"
#include "App/tests/QtTestApp.h"
#include "DiskLib/DiskItem.h"
#include "Results/ResultIcons.h"
#include "Results/core/FileTypeIcons.h"
#include "Results/core/NSTreeListFile.h"
#include "Results/core/ResultTrees.h"
#include "Wizard/core/DiskListRows.h"

namespace {

struct Named {
    std::string name;
    int edge;
};

std::vector<Named> referencedImages()
{
    std::vector<Named> all;
    for (const std::string& n : FileLogoNames())
        all.push_back({n, 48});

    ResultTrees trees;
    all.push_back({trees.pathRoot("Disk").ico(), 16});
    all.push_back({trees.typeRoot().ico(), 16});
    all.push_back({trees.timeRoot().ico(), 16});
    auto root = NSTreeListFile::initHead("All");
    auto file = std::make_shared<NSFileData>();
    file->FileName = "a.jpg";
    root->AddTypeFile(file, ".jpg", nullptr);
    root->AddPathFile(file, "/photos/a.jpg", nullptr);
    for (const auto& child : root->NextData())
        all.push_back({child->ico(), 16});

    DiskItem volume;
    volume.ParentBsdName = "sdb";
    all.push_back({diskIconName(volume), 24});
    volume.VolumePath = "file:///";
    all.push_back({diskIconName(volume), 24});
    DiskItem whole;
    whole.VolumeKind = "Disk";
    all.push_back({diskIconName(whole), 24});

    // Named in the views themselves.
    for (const char* n : {"v6-ListFile-ico.png", "v6-FileList_preview_bt", "v6-Disk_select"})
        all.push_back({n, 16});
    all.push_back({"td", 18});
    for (const char* n : {"ScanStart", "ScanPause", "ScanStop"})
        all.push_back({n, 27});
    for (const char* n : {"v6-all_filetype", "v6-image_filetype", "v6-document_filetype", "v6-package_filetype",
                          "v6-Audio_filetype", "v6-video_filetype", "v6-other_filetype"})
        all.push_back({n, 40});
    // The buttons and logos of the bottom bar, the result page's mode switch and the players.
    for (const char* n : {"v6-save_scan", "v6-import_bt", "v6-back", "v6-back_home", "mobileRecovery_bt"})
        all.push_back({n, 24});
    for (const char* n : {"v6-Recovery_thumbnail.png", "v6-Recovery_thumbnail1.png", "v6-Recovery_list.png",
                          "v6-Recovery_list1.png", "playVideo.png", "pauseVideo.png"})
        all.push_back({n, 20});
    for (const char* n : {"v6-sound_play_bt.png", "v6-sound_pause_bt.png", "v6-sound_stop_bt.png"})
        all.push_back({n, 56});
    all.push_back({"v6-soundlogo.png", 160});
    all.push_back({"v6-thumbnail_play", 32});
    // The maker's windows: the photo slot, the logo, the guide's choices, the up-to-date mark.
    all.push_back({"NSAddTemplate", 64});
    all.push_back({"logo", 48});
    for (const char* n : {"v6-guide_pc", "v6-guide_ios", "v6-update_latest"})
        all.push_back({n, 96});
    return all;
}

std::string doubled(const std::string& path)
{
    return path.substr(0, path.size() - 4) + "@2x.png";
}

int drawnPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y).alpha() > 128;
    return n;
}

} // namespace

TEST(ShippedImages, EveryReferencedNameInBothAppearancesAndBothSizes)
{
    qtTestApp();
    const std::vector<Named> all = referencedImages();
    ASSERT_GT(all.size(), 60u);
    for (const Named& n : all) {
        for (bool light : {true, false}) {
            const std::string path = imagePath(n.name, light);
            SCOPED_TRACE(path);
            EXPECT_EQ(path.find("_black.png") != std::string::npos, !light);
            const QImage image(QString::fromStdString(path));
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.size(), QSize(n.edge, n.edge));
            const QImage big(QString::fromStdString(doubled(path)));
            ASSERT_FALSE(big.isNull());
            EXPECT_EQ(big.size(), QSize(2 * n.edge, 2 * n.edge));
            EXPECT_GT(drawnPixels(image), n.edge * n.edge / 20) << "next to nothing drawn";
        }
    }
}

TEST(ShippedImages, DarkAndLightDifferAndTheIconsCarryBothSizes)
{
    qtTestApp();
    for (const char* name : {"jpg.png", "v6-treepath_folder.png", "td", "v6-disk_ico"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(appearanceImage(name, true).toImage(), appearanceImage(name, false).toImage());
        const QIcon icon = appearanceIcon(name, true);
        ASSERT_FALSE(icon.isNull());
        EXPECT_EQ(icon.availableSizes().size(), 2);
    }
    // The route takes names with and without ".png" alike, and a missing dark form falls back.
    EXPECT_EQ(imagePath("jpg.png", true), imagePath("jpg", true));
    EXPECT_EQ(imagePath("no-such-picture", false), imageFolder() + "/no-such-picture.png");
    EXPECT_FALSE(ResultIcon("docx.png").isNull());
    EXPECT_EQ(ResultIconImage("docx.png", 48).size(), QSize(48, 48));
}
