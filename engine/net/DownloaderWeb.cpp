// The browser's downloader: one emscripten_fetch (an XMLHttpRequest) per task, on the page's only
// thread; the result is handed on through the director's game-thread queue, so handlers run at the
// start of a frame exactly as with the native back end.
//
// The same rules as the native downloader where a browser lets us keep them:
// - http and https only (checked before anything is sent; the browser follows only http(s)
//   redirects itself);
// - at most maxBytes: a declared or received size over the cap stops the transfer;
// - the body is written to "<storagePath>.part-XXXXXX" and renamed into place only on success, so
//   the earlier file stays on every failure;
// - a cross-origin server that sends no CORS headers is a failed download (the browser hides its
//   answer, the request ends in an error with status 0);
// - a transfer longer than connectTimeoutSeconds + stallSeconds fails (a browser reports no
//   stalls, only a whole-request time limit).
//
// Lifetimes: a Job lives from createDownloadFileTask until its fetch has finished (or was aborted);
// its result then travels in a closure holding the DownloaderState, which the delivery checks, so
// no handler of a destroyed downloader ever runs. Destroying a downloader aborts its requests.
// Everything here runs on the page's one thread.
#include "engine/net/Downloader.h"

#include <emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "engine/base/Log.h"
#include "engine/net/DownloadReport.h"
#include "engine/os/Os.h"
#include "engine/scene/Director.h"

namespace eng {

namespace {


struct DownloaderState {
    bool alive = true;
    Downloader* owner = nullptr;
    DownloaderOptions options;
};

using Outcome = DownloadOutcome;

struct Job {
    std::shared_ptr<DownloaderState> shared;
    std::shared_ptr<const DownloadTask> task;
    emscripten_fetch_t* fetch = nullptr;  // while the request is in flight
    bool tooLarge = false;
    // While emscripten_fetch() runs: a request that fails at once reports from inside that call,
    // and its outcome waits here until the call has returned.
    bool starting = false;
    bool finishedEarly = false;
    Outcome early;
};

// Jobs with a request in flight; results not yet delivered are counted apart.
std::vector<Job*>& inFlight() {
    static std::vector<Job*> jobs;
    return jobs;
}
std::size_t g_undelivered = 0;

// Requests go through XMLHttpRequest, which only browsers have (not node, where the benchmarks run).
EM_JS(int, tc_fetch_available, (), { return typeof XMLHttpRequest != "undefined" ? 1 : 0; });

bool isWebUrl(const std::string& url) {
    return strncasecmp(url.c_str(), "http://", 7) == 0 || strncasecmp(url.c_str(), "https://", 8) == 0;
}

void deliver(const std::shared_ptr<DownloaderState>& shared, const std::shared_ptr<const DownloadTask>& task,
             const Outcome& outcome) {
    if (!shared->alive) return;
    deliverDownload(*shared->owner, *task, outcome);
}

// Hands a result to the next frame. The count keeps it "active" until it has been delivered.
void post(const std::shared_ptr<DownloaderState>& shared, const std::shared_ptr<const DownloadTask>& task,
          Outcome outcome) {
    if (!shared->alive) return;
    ++g_undelivered;
    struct Count {  // released when the closure runs or is dropped with the queue
        ~Count() { --g_undelivered; }
    };
    auto count = std::make_shared<Count>();
    Director::runOnGameThread(
        [shared, task, count, outcome = std::move(outcome)]() { deliver(shared, task, outcome); });
}

// Writes the body beside the target and puts it in place.
Outcome commit(const DownloadTask& task, const char* data, std::size_t size) {
    if (task.storagePath.empty()) return {false, Downloader::ErrorFileIO, EINVAL, "empty storage path"};
    os::StagedFile file;
    if (!file.create(task.storagePath) || !file.write(data, size) || !file.commit()) {
        return {false, Downloader::ErrorFileIO, file.errorNumber(), file.error()};
    }
    return {true, 0, 0, std::string()};
}

void forget(Job* job) {
    auto& jobs = inFlight();
    jobs.erase(std::remove(jobs.begin(), jobs.end(), job), jobs.end());
}

// Stops a request without a callback: the XMLHttpRequest is aborted first (an aborted request
// fires none of the handlers that would touch the fetch), then the fetch is freed. Closing a
// fetch alone would leave its request running and writing into freed memory later.
void abortRequest(Job* job) {
    if (!job->fetch) return;
    EM_ASM({
        var xhr = Fetch.xhrs[$0 - 1];
        if (xhr) xhr.abort();
    }, job->fetch->id);
    job->fetch->__attributes.onerror = nullptr;  // no "aborted" callback into a job being dropped
    emscripten_fetch_close(job->fetch);
    job->fetch = nullptr;
}

// Ends the job after its fetch reported: frees both, then hands on the outcome.
void finish(emscripten_fetch_t* fetch, Outcome outcome) {
    Job* job = static_cast<Job*>(fetch->userData);
    if (job->starting) {
        job->finishedEarly = true;
        job->early = std::move(outcome);
        return;
    }
    job->fetch = nullptr;
    emscripten_fetch_close(fetch);
    forget(job);
    post(job->shared, job->task, std::move(outcome));
    delete job;
}

void onSuccess(emscripten_fetch_t* fetch) {
    Job* job = static_cast<Job*>(fetch->userData);
    const std::size_t max = job->shared->options.maxBytes;
    if (fetch->numBytes > max) {
        finish(fetch, {false, Downloader::ErrorTooLarge, 0, "body larger than " + std::to_string(max) + " bytes"});
        return;
    }
    if (!job->shared->alive) {
        finish(fetch, {});
        return;
    }
    finish(fetch, commit(*job->task, fetch->data, std::size_t(fetch->numBytes)));
}

void onError(emscripten_fetch_t* fetch) {
    const int status = fetch->status;
    if (status >= 300) {
        finish(fetch, {false, Downloader::ErrorHttpStatus, status, "HTTP status " + std::to_string(status)});
    } else {
        // Status 0: refused, unreachable, cut, timed out, or hidden by the browser (no CORS).
        finish(fetch, {false, Downloader::ErrorNetwork, status,
                       "network error (refused, timed out, or no CORS permission)"});
    }
}

// A declared or received size over the cap ends the request at the next frame (not from inside
// the request's own callback).
void onProgress(emscripten_fetch_t* fetch) {
    Job* job = static_cast<Job*>(fetch->userData);
    const std::size_t max = job->shared->options.maxBytes;
    const bool over = fetch->totalBytes > max || fetch->dataOffset + fetch->numBytes > max;
    if (!over || job->tooLarge) return;
    job->tooLarge = true;
    Director::runOnGameThread([job] {
        auto& jobs = inFlight();
        if (std::find(jobs.begin(), jobs.end(), job) == jobs.end()) return;  // finished meanwhile
        abortRequest(job);
        forget(job);
        post(job->shared, job->task,
             {false, Downloader::ErrorTooLarge, 0,
              "body larger than " + std::to_string(job->shared->options.maxBytes) + " bytes"});
        delete job;
    });
}

}  // namespace

struct Downloader::Shared : DownloaderState {};

Downloader::Downloader(DownloaderOptions options) : shared_(std::make_shared<Shared>()) {
    shared_->owner = this;
    shared_->options = options;
}

Downloader::~Downloader() {
    shared_->alive = false;
    shared_->owner = nullptr;
    auto& jobs = inFlight();
    for (auto it = jobs.begin(); it != jobs.end();) {
        Job* job = *it;
        if (job->shared.get() == shared_.get()) {
            abortRequest(job);
            it = jobs.erase(it);
            delete job;
        } else {
            ++it;
        }
    }
}

std::shared_ptr<const DownloadTask> Downloader::createDownloadFileTask(const std::string& url,
                                                                       const std::string& storagePath,
                                                                       const std::string& identifier) {
    auto task = std::make_shared<const DownloadTask>(DownloadTask{identifier, url, storagePath});
    if (!isWebUrl(url)) {
        post(shared_, task, {false, ErrorNetwork, 0, "only http and https URLs are fetched"});
        return task;
    }
    if (!tc_fetch_available()) {
        post(shared_, task, {false, ErrorNetwork, 0, "no XMLHttpRequest here"});
        return task;
    }
    auto* job = new Job;
    job->shared = shared_;
    job->task = task;
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    const long seconds = shared_->options.connectTimeoutSeconds + shared_->options.stallSeconds;
    attr.timeoutMSecs = seconds > 0 ? unsigned(seconds) * 1000u : 0u;
    attr.onsuccess = onSuccess;
    attr.onerror = onError;
    attr.onprogress = onProgress;
    attr.userData = job;
    job->starting = true;
    emscripten_fetch_t* fetch = emscripten_fetch(&attr, url.c_str());
    job->starting = false;
    if (!fetch || job->finishedEarly) {
        if (fetch) {
            fetch->__attributes.onerror = nullptr;
            emscripten_fetch_close(fetch);
        }
        Outcome outcome = job->finishedEarly ? job->early
                                             : Outcome{false, ErrorNetwork, 0, "the request could not be started"};
        delete job;
        post(shared_, task, std::move(outcome));
        return task;
    }
    job->fetch = fetch;
    inFlight().push_back(job);
    return task;
}

std::size_t Downloader::activeTransferCount() { return inFlight().size() + g_undelivered; }

void Downloader::shutdown() {
    auto jobs = std::move(inFlight());
    inFlight().clear();
    for (Job* job : jobs) {
        abortRequest(job);
        post(job->shared, job->task, {false, ErrorCancelled, 0, "download cancelled by shutdown"});
        delete job;
    }
}

}  // namespace eng
