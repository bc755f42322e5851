// libcurl downloader: one worker thread drives a curl multi handle for every transfer of every
// Downloader; results go back to the game thread through Director::runOnGameThread (a result
// finishing during Director::reset() is dropped; one finishing with no director waits for the
// next, and is released by a reset unrun).
//
// Threads and lifetimes:
// - Downloader, its handlers and DownloaderState::owner: game thread only.
// - DownloaderState::alive: written by ~Downloader (game thread), read by the worker to abort
//   early and by the delivery closure (game thread) to decide whether a handler may still run.
//   Because the closure checks it on the game thread at delivery time, a downloader destroyed
//   after its transfer finished but before the frame that delivers it gets no call.
// - Job: created on the game thread, owned by the worker from submit() until it is finished;
//   then its result travels in a closure that owns a shared_ptr to the DownloaderState (kept
//   alive while the handler runs, even when the handler destroys the Downloader).
#include "engine/net/Downloader.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/Log.h"
#include "engine/net/DownloadReport.h"
#include "engine/os/Os.h"
#include "engine/scene/Director.h"

namespace eng {

namespace {

// What a Downloader shares with its transfers and their pending deliveries.
struct DownloaderState {
    std::atomic<bool> alive{true};
    Downloader* owner = nullptr;  // the Downloader while alive; game thread only
    DownloaderOptions options;
};

const char* const kTag = "download";

// Queued + running + finished-but-not-delivered transfers, all downloaders.
std::atomic<std::size_t> g_activeTransfers{0};
// Set while shutdown() stops the worker; the progress callback aborts running transfers.
std::atomic<bool> g_stopping{false};
// Set by the process-exit shutdown: nothing is delivered any more and no worker is started again.
std::atomic<bool> g_exited{false};

// Holds one count in g_activeTransfers from task creation until the result has been delivered
// or dropped (whichever object owns the last reference: job, or the closure in the game queue).
struct ActiveToken {
    ActiveToken() { g_activeTransfers.fetch_add(1); }
    ~ActiveToken() { g_activeTransfers.fetch_sub(1); }
    ActiveToken(const ActiveToken&) = delete;
    ActiveToken& operator=(const ActiveToken&) = delete;
};

using Outcome = DownloadOutcome;

struct Job {
    std::shared_ptr<DownloaderState> shared;
    std::shared_ptr<const DownloadTask> task;
    std::shared_ptr<ActiveToken> token;
    DownloaderOptions options;  // copied at creation; the worker never reads DownloaderState::options
    // Worker thread only from here on.
    CURL* easy = nullptr;
    os::StagedFile file;       // "<storagePath>.part-XXXXXX" once created, removed unless committed
    std::size_t received = 0;  // body bytes written so far
    bool tooLarge = false;
    int ioErrno = 0;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

// Game thread: runs the handler of a live downloader.
void deliver(const std::shared_ptr<DownloaderState>& shared,
             const std::shared_ptr<const DownloadTask>& task, const Outcome& outcome) {
    if (!shared->alive.load()) return;
    deliverDownload(*shared->owner, *task, outcome);
}

// Any thread: hands the result to the game thread. The job's token moves into the closure so the
// transfer stays counted until the closure has run (or has been dropped with the queue).
void post(Job& job, Outcome outcome) {
    if (g_exited.load()) return;
    const bool queued = Director::runOnGameThread(
        [shared = job.shared, task = job.task, token = job.token,
         outcome = std::move(outcome)]() { deliver(shared, task, outcome); });
    if (!queued) {
        ENG_LOGW(kTag, "%s finished while the director was torn down; dropped",
                 EventLog::url(job.task->requestURL).c_str());
    }
}

// Closes and removes the temporary file unless it has been put in place.
void discardTemp(Job& job) { job.file.discard(); }

size_t onWrite(char* data, size_t size, size_t count, void* user) {
    Job& job = *static_cast<Job*>(user);
    size_t length = size * count;
    if (length > job.options.maxBytes - job.received) {
        job.tooLarge = true;
        return 0;  // makes curl stop with CURLE_WRITE_ERROR
    }
    if (!job.file.write(data, length)) {
        job.ioErrno = job.file.errorNumber();
        return 0;
    }
    job.received += length;
    return length;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const Job& job = *static_cast<const Job*>(user);
    return (!job.shared->alive.load() || g_stopping.load()) ? 1 : 0;  // non-zero aborts
}

class Worker {
public:
    static Worker& instance() {
        // Never destroyed: the process-exit hook and late ~Downloader calls may still use it.
        static Worker* worker = new Worker;
        return *worker;
    }

    // Game thread. Takes the job; starts the worker thread on first use.
    void submit(std::unique_ptr<Job> job) {
        std::lock_guard<std::mutex> life(lifeMutex_);
        if (g_exited.load()) {
            ENG_LOGW(kTag, "%s dropped: the process is exiting", job->task->requestURL.c_str());
            return;
        }
        if (!thread_.joinable() && !start()) {
            post(*job, Outcome{false, Downloader::ErrorNetwork, 0, "cannot start the download thread"});
            return;
        }
        {
            std::lock_guard<std::mutex> queue(queueMutex_);
            incoming_.push_back(std::move(job));
        }
        curl_multi_wakeup(multi_);
    }

    // Game thread: a downloader was destroyed; let the worker drop its transfers now.
    void wake() {
        std::lock_guard<std::mutex> life(lifeMutex_);
        if (multi_) curl_multi_wakeup(multi_);
    }

    // Any thread but the worker. Cancels every transfer and joins the thread.
    void shutdown(bool atExit) {
        std::lock_guard<std::mutex> life(lifeMutex_);
        if (atExit) g_exited.store(true);
        if (!thread_.joinable()) return;
        if (thread_.get_id() == std::this_thread::get_id()) {
            ENG_LOGE(kTag, "shutdown called from the download thread; ignored");
            return;
        }
        g_stopping.store(true);
        curl_multi_wakeup(multi_);
        thread_.join();
        curl_multi_cleanup(multi_);
        multi_ = nullptr;
        g_stopping.store(false);
    }

private:
    Worker() = default;

    static void shutdownAtExit() { instance().shutdown(true); }

    // Holds lifeMutex_.
    bool start() {
        static std::once_flag globalInit;
        static CURLcode globalInitResult = CURLE_OK;
        std::call_once(globalInit, [] { globalInitResult = curl_global_init(CURL_GLOBAL_DEFAULT); });
        if (globalInitResult != CURLE_OK) {
            ENG_LOGE(kTag, "curl_global_init failed: %s", curl_easy_strerror(globalInitResult));
            return false;
        }
        multi_ = curl_multi_init();
        if (!multi_) {
            ENG_LOGE(kTag, "curl_multi_init failed");
            return false;
        }
        try {
            // The worker is born with asynchronous signals blocked so they reach the game's threads.
            os::BackgroundThreadSignals quiet;
            thread_ = std::thread(&Worker::run, this);
        } catch (const std::system_error& e) {
            ENG_LOGE(kTag, "cannot start the download thread: %s", e.what());
        }
        if (!thread_.joinable()) {
            curl_multi_cleanup(multi_);
            multi_ = nullptr;
            return false;
        }
        static bool hooked = false;
        if (!hooked) {
            hooked = true;
            std::atexit(&Worker::shutdownAtExit);
        }
        return true;
    }

    // Worker thread. Returns false (after posting the failure) when the transfer cannot begin.
    bool begin(Job& job) {
        const DownloadTask& task = *job.task;
        if (task.storagePath.empty()) {
            post(job, Outcome{false, Downloader::ErrorFileIO, EINVAL, "empty storage path"});
            return false;
        }
        if (!job.file.create(task.storagePath)) {
            post(job, Outcome{false, Downloader::ErrorFileIO, job.file.errorNumber(), job.file.error()});
            return false;
        }

        CURL* easy = curl_easy_init();
        if (!easy) {
            discardTemp(job);
            post(job, Outcome{false, Downloader::ErrorNetwork, CURLE_FAILED_INIT, "curl_easy_init failed"});
            return false;
        }
        job.easy = easy;
        const DownloaderOptions& o = job.options;
        CURLcode rc = CURLE_OK;
        auto set = [&](CURLoption option, auto value) {
            if (rc == CURLE_OK) rc = curl_easy_setopt(easy, option, value);
        };
        set(CURLOPT_URL, task.requestURL.c_str());
        set(CURLOPT_PRIVATE, static_cast<void*>(&job));
        set(CURLOPT_ERRORBUFFER, job.errorBuffer);
        set(CURLOPT_NOSIGNAL, 1L);
#if LIBCURL_VERSION_NUM >= 0x075700  // 7.87
        // A transfer given up (cancelled, its downloader gone, the process ending) must not wait
        // for a name lookup under way, which cannot be interrupted and can take seconds.
        set(CURLOPT_QUICK_EXIT, 1L);
#endif
#if LIBCURL_VERSION_NUM >= 0x075500  // 7.85: string protocol lists
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
        set(CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
        set(CURLOPT_REDIR_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
        set(CURLOPT_FOLLOWLOCATION, 1L);
        set(CURLOPT_MAXREDIRS, 5L);
        set(CURLOPT_SSL_VERIFYPEER, 1L);
        set(CURLOPT_SSL_VERIFYHOST, 2L);
        set(CURLOPT_FAILONERROR, 1L);
        set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(o.maxBytes));
        if (o.stallSeconds > 0) {
            set(CURLOPT_LOW_SPEED_LIMIT, std::max(1L, o.lowSpeedBytes));
            set(CURLOPT_LOW_SPEED_TIME, o.stallSeconds);
        }
        if (o.connectTimeoutSeconds > 0) set(CURLOPT_CONNECTTIMEOUT, o.connectTimeoutSeconds);
        if (!o.userAgent.empty()) set(CURLOPT_USERAGENT, o.userAgent.c_str());
        set(CURLOPT_WRITEFUNCTION, &onWrite);
        set(CURLOPT_WRITEDATA, static_cast<void*>(&job));
        set(CURLOPT_XFERINFOFUNCTION, &onProgress);
        set(CURLOPT_XFERINFODATA, static_cast<void*>(&job));
        set(CURLOPT_NOPROGRESS, 0L);
        if (rc != CURLE_OK) {
            std::string text = std::string("curl option refused: ") + curl_easy_strerror(rc);
            curl_easy_cleanup(easy);
            job.easy = nullptr;
            discardTemp(job);
            post(job, Outcome{false, Downloader::ErrorNetwork, rc, text});
            return false;
        }
        CURLMcode mc = curl_multi_add_handle(multi_, easy);
        if (mc != CURLM_OK) {
            curl_easy_cleanup(easy);
            job.easy = nullptr;
            discardTemp(job);
            post(job, Outcome{false, Downloader::ErrorNetwork, mc, curl_multi_strerror(mc)});
            return false;
        }
        return true;
    }

    void detach(Job& job) {
        if (!job.easy) return;
        curl_multi_remove_handle(multi_, job.easy);
        curl_easy_cleanup(job.easy);
        job.easy = nullptr;
    }

    // Worker thread: the transfer stopped without a result worth giving (downloader gone, or
    // shutdown). Live downloaders hear about a shutdown as a cancellation.
    void cancel(Job& job) {
        detach(job);
        discardTemp(job);
        if (job.shared->alive.load()) {
            post(job, Outcome{false, Downloader::ErrorCancelled, CURLE_ABORTED_BY_CALLBACK,
                              "download cancelled by shutdown"});
        }
    }

    // Worker thread: curl finished the transfer with rc.
    void complete(Job& job, CURLcode rc) {
        long status = 0;
        curl_off_t contentLength = -1;
        curl_easy_getinfo(job.easy, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(job.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &contentLength);
        std::string curlText = job.errorBuffer[0] ? job.errorBuffer : curl_easy_strerror(rc);
        detach(job);
        if (!job.shared->alive.load()) {
            discardTemp(job);
            return;
        }

        Outcome out;
        if (job.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
            out = {false, Downloader::ErrorTooLarge, rc,
                   "body larger than " + std::to_string(job.options.maxBytes) + " bytes"};
        } else if (job.ioErrno != 0) {
            out = {false, Downloader::ErrorFileIO, job.ioErrno, job.file.error()};
        } else if (rc == CURLE_HTTP_RETURNED_ERROR) {
            out = {false, Downloader::ErrorHttpStatus, static_cast<int>(status),
                   "HTTP status " + std::to_string(status)};
        } else if (rc == CURLE_ABORTED_BY_CALLBACK) {
            out = {false, Downloader::ErrorCancelled, rc, "download cancelled"};
        } else if (rc != CURLE_OK) {
            out = {false, Downloader::ErrorNetwork, rc, curlText};
        } else if (status < 200 || status > 299) {
            out = {false, Downloader::ErrorHttpStatus, static_cast<int>(status),
                   "HTTP status " + std::to_string(status)};
        } else if (contentLength >= 0 && static_cast<curl_off_t>(job.received) != contentLength) {
            out = {false, Downloader::ErrorNetwork, CURLE_PARTIAL_FILE,
                   "body cut short: " + std::to_string(job.received) + " of " +
                       std::to_string(contentLength) + " bytes"};
        } else {
            out = commit(job);
        }
        if (!out.ok) discardTemp(job);
        post(job, std::move(out));
    }

    // Worker thread: makes the complete body durable and puts it in place of the storage path.
    Outcome commit(Job& job) {
        if (!job.file.commit()) {
            return {false, Downloader::ErrorFileIO, job.file.errorNumber(), job.file.error()};
        }
        return {true, 0, 0, std::string()};
    }

    void run() {
        std::vector<std::unique_ptr<Job>> running;  // each with its easy handle in multi_
        for (;;) {
            std::vector<std::unique_ptr<Job>> fresh;
            {
                std::lock_guard<std::mutex> queue(queueMutex_);
                fresh.swap(incoming_);
            }
            if (g_stopping.load()) {
                for (auto& job : running) cancel(*job);
                for (auto& job : fresh) cancel(*job);
                return;
            }
            for (auto& job : fresh) {
                if (!job->shared->alive.load()) continue;  // destroyed before it began
                if (begin(*job)) running.push_back(std::move(job));
            }
            // Transfers of destroyed downloaders stop now rather than at their next progress call.
            for (auto it = running.begin(); it != running.end();) {
                if ((*it)->shared->alive.load()) {
                    ++it;
                } else {
                    detach(**it);
                    discardTemp(**it);
                    it = running.erase(it);
                }
            }

            int stillRunning = 0;
            curl_multi_perform(multi_, &stillRunning);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                CURL* done = msg->easy_handle;
                auto it = std::find_if(running.begin(), running.end(),
                                       [done](const std::unique_ptr<Job>& j) { return j->easy == done; });
                if (it == running.end()) continue;
                complete(**it, msg->data.result);  // msg is invalid after this (handle removed)
                running.erase(it);
            }
            // Sleeps until a socket is ready, a curl timer is due, or wake()/submit()/shutdown().
            curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
    }

    std::mutex lifeMutex_;   // start, stop and multi_ existence; never taken by the worker
    std::mutex queueMutex_;  // incoming_
    std::vector<std::unique_ptr<Job>> incoming_;
    std::thread thread_;
    CURLM* multi_ = nullptr;  // created before the thread starts, cleaned up after it is joined
};

}  // namespace

struct Downloader::Shared : DownloaderState {};

Downloader::Downloader(DownloaderOptions options) : shared_(std::make_shared<Shared>()) {
    shared_->owner = this;
    shared_->options = options;
}

Downloader::~Downloader() {
    shared_->alive.store(false);
    shared_->owner = nullptr;
    Worker::instance().wake();
}

std::shared_ptr<const DownloadTask> Downloader::createDownloadFileTask(const std::string& url,
                                                                       const std::string& storagePath,
                                                                       const std::string& identifier) {
    auto task = std::make_shared<const DownloadTask>(DownloadTask{identifier, url, storagePath});
    auto job = std::make_unique<Job>();
    job->shared = shared_;
    job->task = task;
    job->token = std::make_shared<ActiveToken>();
    job->options = shared_->options;
    Worker::instance().submit(std::move(job));
    return task;
}

std::size_t Downloader::activeTransferCount() { return g_activeTransfers.load(); }

void Downloader::shutdown() { Worker::instance().shutdown(false); }

}  // namespace eng
