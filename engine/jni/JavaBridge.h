#pragma once
// The bridge to a Java VM: the process's JavaVM, the calling thread's JNIEnv, lookup of static
// methods by class path, clearing of pending Java exceptions, Java strings from UTF-8 and a guard
// that deletes a local reference. Knows nothing of what is called.
//
// Without a VM (desktop, headless) every lookup fails quietly and callers fall back to doing
// nothing. Threads: any thread may use the bridge; a thread the VM does not know is attached on
// first use and detached again when it exits.
#include <jni.h>

#include <string_view>

namespace eng {
namespace jni {

// The VM, kept from JNI_OnLoad or handed over by a host that created it (tests). Passing null
// forgets it (before the VM is destroyed). The VM is not owned. Any thread.
void setJavaVM(JavaVM* vm);
JavaVM* getJavaVM();

// The calling thread's environment, attaching the thread if needed; null without a VM or when
// attaching fails. Valid on this thread only, until the thread ends or the VM is forgotten.
JNIEnv* getEnv();

// A static method found by getStaticMethodInfo. classRef is a local reference owned by the
// caller (delete it, e.g. through LocalRef); env belongs to the calling thread.
struct StaticMethodInfo {
    JNIEnv* env = nullptr;
    jclass classRef = nullptr;
    jmethodID methodID = nullptr;
};

// Finds the static method `methodName` with JNI `signature` of the class at `classPath`
// ("module/Module", slashes between packages). On failure (no VM, class or method missing) the
// pending NoClassDefFoundError / NoSuchMethodError is cleared and logged, nothing is left to
// release, and false is returned.
bool getStaticMethodInfo(StaticMethodInfo& info, const char* classPath, const char* methodName,
                         const char* signature);

// If a Java exception is pending on env, clears it and logs `context` with the exception's text.
// Returns whether one was pending. Call after every call into Java.
bool clearPendingException(JNIEnv* env, const char* context);

// A new local java.lang.String holding the UTF-8 text (converted to UTF-16 ourselves; invalid
// bytes become U+FFFD, embedded NULs are kept). Null only if the VM is out of memory (the
// exception is cleared and logged). The caller deletes the reference.
jstring newJavaString(JNIEnv* env, std::string_view utf8);

// Deletes a local reference when it goes out of scope (or on reset()). Move-only; same thread.
template <typename T>
class LocalRef {
public:
    LocalRef() = default;
    LocalRef(JNIEnv* env, T ref) : env_(env), ref_(ref) {}
    ~LocalRef() { reset(); }
    LocalRef(const LocalRef&) = delete;
    LocalRef& operator=(const LocalRef&) = delete;
    LocalRef(LocalRef&& other) noexcept : env_(other.env_), ref_(other.ref_) { other.ref_ = nullptr; }
    LocalRef& operator=(LocalRef&& other) noexcept {
        if (this != &other) {
            reset();
            env_ = other.env_;
            ref_ = other.ref_;
            other.ref_ = nullptr;
        }
        return *this;
    }
    T get() const { return ref_; }
    explicit operator bool() const { return ref_ != nullptr; }
    // Deletes the reference now.
    void reset() {
        if (ref_ != nullptr && env_ != nullptr) {
            env_->DeleteLocalRef(ref_);
        }
        ref_ = nullptr;
    }
    // Gives up ownership without deleting.
    T release() {
        T r = ref_;
        ref_ = nullptr;
        return r;
    }

private:
    JNIEnv* env_ = nullptr;
    T ref_ = nullptr;
};

}  // namespace jni
}  // namespace eng
