// The remote checks of LayerAll: once per process, download the ad configuration and then the ad
// list, and apply each when it arrives. Game thread only: the downloader delivers its handlers
// through the director's queue.
//
// Lifetimes: the layer owns its downloader, and a destroyed downloader delivers no handler, so
// the handlers may refer to the layer. The configuration's handler starts the list download,
// which replaces the very downloader whose handler is running; the downloader allows that, and
// nothing here touches a downloader after replacing it.
#include <memory>
#include <string>

#include "bridge/AdDispatch.h"
#include "engine/assets/Files.h"
#include "engine/net/Downloader.h"
#include "framework/LayerAll.h"
#include "remote/RemoteEndpoints.h"
#include "remote/RemoteFlags.h"
#include "remote/RemoteFormats.h"

void LayerAll::startDownload(const std::string& url, const char* fileName) {
    fileDownloader = std::make_unique<eng::Downloader>();
    eng::Downloader& downloader = *fileDownloader;
    // Attached before control returns to the frame loop, so no result can be missed. Both report
    // the URL the task was made for.
    downloader.onFileTaskSuccess = [this, url](const eng::DownloadTask&) { update_Download(url, true); };
    downloader.onTaskError = [this, url](const eng::DownloadTask&, int, int, const std::string&) {
        update_Download(url, false);
    };
    downloader.createDownloadFileTask(url, eng::Files::getWritablePath() + fileName, fileName);
}

void LayerAll::check_For_Ad_Configure() {
    if (g_is_Ad_Checked) {
        return;
    }
    if (g_is_Ad_Configure_Checked) {
        check_For_Ad();
        return;
    }
    startDownload(URL_Ad_Configure(), kFile_Ad_Configure);
}

void LayerAll::check_For_Ad() {
    if (g_is_Ad_Checked) {
        return;
    }
    startDownload(URL_Ad(), kFile_Ad);
}

void LayerAll::update_Download(std::string url, bool success) {
    if (url == URL_Ad_Configure()) {
        g_is_Ad_Configure_Checked = true;
        if (!success) {
            check_For_Ad();
            return;
        }
        std::string bytes;
        readRemoteFile(eng::Files::getWritablePath() + kFile_Ad_Configure, bytes);
        if (applyAdConfigure(bytes)) {
            check_For_Ad();
        }
    } else if (url == URL_Ad()) {
        g_is_Ad_Checked = true;
        if (!success) {
            return;
        }
        std::string bytes;
        readRemoteFile(eng::Files::getWritablePath() + kFile_Ad, bytes);
        applyAdList(bytes, [](AD_TYPE type, const std::string& id, const std::string& second) {
            perform_Generate_Ad(type, id, second);
        });
    }
}
