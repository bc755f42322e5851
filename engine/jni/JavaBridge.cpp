#include "engine/jni/JavaBridge.h"

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/base/Log.h"
#include "engine/jni/Utf16.h"

namespace eng {
namespace jni {

namespace {

constexpr const char* kTag = "jni";

std::atomic<JavaVM*> g_vm{nullptr};

// A thread we attached ourselves is detached when it exits; threads the VM already knew (Java
// threads, the thread that created the VM) are left alone.
struct ThreadAttachment {
    JavaVM* vm = nullptr;
    ~ThreadAttachment() {
        if (vm != nullptr && vm == g_vm.load()) {
            vm->DetachCurrentThread();
        }
    }
};
thread_local ThreadAttachment t_attachment;

std::string javaStringToUtf8(JNIEnv* env, jstring text) {
    if (text == nullptr) {
        return "null";
    }
    const jsize length = env->GetStringLength(text);
    const jchar* chars = env->GetStringChars(text, nullptr);
    if (chars == nullptr) {
        env->ExceptionClear();
        return "?";
    }
    std::string out = utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(chars),
                                                      static_cast<std::size_t>(length)));
    env->ReleaseStringChars(text, chars);
    return out;
}

}  // namespace

void setJavaVM(JavaVM* vm) { g_vm.store(vm); }

JavaVM* getJavaVM() { return g_vm.load(); }

JNIEnv* getEnv() {
    JavaVM* vm = g_vm.load();
    if (vm == nullptr) {
        return nullptr;
    }
    JNIEnv* env = nullptr;
    const jint state = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    if (state == JNI_OK) {
        return env;
    }
    if (state != JNI_EDETACHED) {
        ENG_LOGW(kTag, "GetEnv failed (%d)", static_cast<int>(state));
        return nullptr;
    }
    JavaVMAttachArgs args;
    args.version = JNI_VERSION_1_6;
    args.name = const_cast<char*>("native");
    args.group = nullptr;
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), &args) != JNI_OK) {
        ENG_LOGW(kTag, "could not attach this thread to the Java VM");
        return nullptr;
    }
    t_attachment.vm = vm;
    return env;
}

bool clearPendingException(JNIEnv* env, const char* context) {
    if (env == nullptr || !env->ExceptionCheck()) {
        return false;
    }
    jthrowable thrown = env->ExceptionOccurred();
    env->ExceptionClear();
    std::string text = "(unknown exception)";
    if (thrown != nullptr) {
        // Throwable.toString() gives the class name and message; if even that throws, the
        // second exception is cleared too and the generic text stays.
        jclass cls = env->GetObjectClass(thrown);
        jmethodID toString = cls ? env->GetMethodID(cls, "toString", "()Ljava/lang/String;") : nullptr;
        if (toString != nullptr) {
            auto described = static_cast<jstring>(env->CallObjectMethod(thrown, toString));
            if (env->ExceptionCheck()) {
                env->ExceptionClear();
            } else {
                text = javaStringToUtf8(env, described);
            }
            if (described != nullptr) {
                env->DeleteLocalRef(described);
            }
        } else if (env->ExceptionCheck()) {
            env->ExceptionClear();
        }
        if (cls != nullptr) {
            env->DeleteLocalRef(cls);
        }
        env->DeleteLocalRef(thrown);
    }
    ENG_LOGW(kTag, "%s: Java exception cleared: %s", context, text.c_str());
    return true;
}

bool getStaticMethodInfo(StaticMethodInfo& info, const char* classPath, const char* methodName,
                         const char* signature) {
    info = StaticMethodInfo{};
    JNIEnv* env = getEnv();
    if (env == nullptr) {
        return false;  // no VM: the normal state on desktop, not worth a line per call
    }
    // A call made while an exception is pending would be undefined; drop it first.
    clearPendingException(env, "before lookup");
    jclass cls = env->FindClass(classPath);
    if (cls == nullptr) {
        const std::string context = std::string("class ") + classPath + " not found";
        if (!clearPendingException(env, context.c_str())) {
            ENG_LOGW(kTag, "%s", context.c_str());
        }
        return false;
    }
    jmethodID id = env->GetStaticMethodID(cls, methodName, signature);
    if (id == nullptr) {
        const std::string context =
            std::string("static method ") + classPath + "." + methodName + signature + " not found";
        if (!clearPendingException(env, context.c_str())) {
            ENG_LOGW(kTag, "%s", context.c_str());
        }
        env->DeleteLocalRef(cls);
        return false;
    }
    info.env = env;
    info.classRef = cls;
    info.methodID = id;
    return true;
}

jstring newJavaString(JNIEnv* env, std::string_view utf8) {
    const std::u16string utf16 = utf8ToUtf16(utf8);
    if (utf16.size() > static_cast<std::size_t>(INT32_MAX)) {
        ENG_LOGW(kTag, "string of %zu UTF-16 units is too long for Java", utf16.size());
        return nullptr;
    }
    jstring s = env->NewString(reinterpret_cast<const jchar*>(utf16.data()), static_cast<jsize>(utf16.size()));
    if (s == nullptr) {
        clearPendingException(env, "NewString");
    }
    return s;
}

}  // namespace jni
}  // namespace eng
