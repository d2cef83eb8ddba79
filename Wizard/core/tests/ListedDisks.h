// A disk table over a plain list of disks, in its order: the tests' stand-in for DiskManager.
#pragma once

#include <string>
#include <vector>

#include "Wizard/core/DiskListRows.h"

struct ListedDisks : DiskTable {
    std::vector<DiskItemPtr> disks;
    std::vector<std::string> getAllBSDName() const override
    {
        std::vector<std::string> out;
        for (const auto& d : disks)
            out.push_back(d->BsdName);
        return out;
    }
    DiskItemPtr getDiskItem(const std::string& n) const override
    {
        for (const auto& d : disks)
            if (d->BsdName == n)
                return d;
        return nullptr;
    }
};
