// Reads a file found on an exFAT volume back from its clusters: into memory for previews, or
// into a new output file for recovery.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ScanLib/ScanDelegates.h"

class CExFATVolume;

// The clusters that hold a found file's bytes, in file order.
struct ExFATFileClusters {
    std::vector<uint32_t> chain; // empty: consecutive clusters from start
    uint64_t start = 0;
    uint64_t count = 0; // clusters the file's size needs
    uint64_t at(uint64_t i) const { return chain.empty() ? start + i : chain[i]; }
};

class RecoverFileExFAT : public RecoverFileDelegate {
public:
    // The file's bytes (at most sizeLimit of them unless it is 0), or nullopt.
    FileBytes getData(const DeletedFilePtr& file, const DiskItemPtr& disk, uint64_t scanType,
                      uint64_t sizeLimit) override;
    bool RecvoeryFile(const DeletedFilePtr& file, const DiskItemPtr& disk, uint64_t scanType, bool partitionFormated,
                      const std::string& recvoeryPath) override;

    // A live file with a FAT chain is read along that chain when it holds exactly the clusters
    // its size needs; every other file (deleted, contiguous, or with its chain gone) along
    // consecutive clusters from StartCluster, since a freed chain cannot be followed. False when a
    // scan type other than 2 asks for a chain that is not there.
    static bool LocateClusters(CExFATVolume& volume, const DeletedFile& file, uint64_t scanType,
                               ExFATFileClusters& out);
    // Cluster i of the file into buffer (a cluster's worth); false for a cluster outside the
    // volume or one that cannot be read.
    static bool ReadFileCluster(CExFATVolume& volume, const ExFATFileClusters& clusters, uint64_t i,
                                uint8_t* buffer);
    // Hands the file's first wanted bytes to deliver in pieces of consecutive clusters; false,
    // after the bytes before it, at a cluster outside the volume or one that cannot be read.
    static bool ReadFile(CExFATVolume& volume, const ExFATFileClusters& clusters, uint64_t wanted, uint64_t pieceBytes,
                         const std::function<bool(const uint8_t*, size_t)>& deliver);
};
