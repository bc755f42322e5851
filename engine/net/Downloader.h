#pragma once
// HTTP(S) file downloader. Transfers run on one worker thread (libcurl), created on first use and
// joined by shutdown(); completion handlers run on the game thread through the director's queue.
// Rules: the file is written to a temporary file in the same folder and renamed into place only
// on success; redirects only to http/https; TLS verified; at most maxBytes; a transfer that stalls
// or stays too slow for stallSeconds fails. Destroying a Downloader cancels its tasks and none of
// its handlers runs afterwards; a handler may destroy its own Downloader while it runs.
// Each finished task writes a `download` event-log line. Game thread only, except shutdown().
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "engine/platform/AppIdentity.h"

namespace eng {

struct DownloadTask {
    std::string identifier;
    std::string requestURL;
    std::string storagePath;
};

struct DownloaderOptions {
    std::size_t maxBytes = 1024 * 1024;  // bigger bodies fail
    long stallSeconds = 30;              // below lowSpeedBytes per second for this long fails
    long lowSpeedBytes = 1;
    long connectTimeoutSeconds = 30;
    std::string userAgent = appIdentity().userAgent;  // none sent when empty
};

class Downloader {
public:
    explicit Downloader(DownloaderOptions options = {});
    ~Downloader();
    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    // errorCode passed to onTaskError; errorCodeInternal is the libcurl code, the HTTP status
    // (ErrorHttpStatus) or errno (ErrorFileIO).
    enum ErrorCode : int {
        ErrorNetwork = 1,     // connect, TLS, protocol, refused redirect, cut or stalled transfer
        ErrorHttpStatus = 2,  // final response not 2xx
        ErrorTooLarge = 3,    // body over maxBytes
        ErrorFileIO = 4,      // temporary file, write, fsync or rename failed
        ErrorCancelled = 5,   // shutdown() stopped the transfer
    };

    std::function<void(const DownloadTask& task)> onFileTaskSuccess;
    std::function<void(const DownloadTask& task, int errorCode, int errorCodeInternal,
                       const std::string& errorText)> onTaskError;

    // Starts downloading url into storagePath. Handlers are read when the result is delivered.
    std::shared_ptr<const DownloadTask> createDownloadFileTask(const std::string& url,
                                                               const std::string& storagePath,
                                                               const std::string& identifier);

    // Transfers queued, running, or finished with their result not yet delivered on the game
    // thread, across all downloaders. Any thread.
    static std::size_t activeTransferCount();
    // Cancels everything and joins the worker thread. Safe to call more than once.
    static void shutdown();

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace eng
