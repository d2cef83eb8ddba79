#include "ScanLib/ScanDelegates.h"

#include <chrono>
#include <thread>

bool ScannerPolling::isPause() const
{
    if (!scanManagerDelegate)
        return false;
    while (scanManagerDelegate->isPause()) {
        if (scanManagerDelegate->isStop())
            return false;
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    return false;
}
