// Where a message of the core goes: every failure message of a reader, a
// command or the search-term conversion is handed to a sink that its caller
// gives (the printed form, a JSON object, a web answer), and a failure is
// noted for the run's status in one place, failf.
#pragma once

#include <cstdarg>

class msgsink {
  public:
    // A message, formatted (internal text, with its line end).
    virtual void failure(const char *msg) = 0;
    // Formats a failure message, notes the failure for the run's status and
    // hands the message on.
    void failf(const char *fmt, ...) __attribute__((format(KOTOMARU_PRINTF, 2, 3)));
    void vfailf(const char *fmt, va_list ap);
    // The same for a message that reports no failure (nothing of that kind
    // exists), shown the same way.
    void notef(const char *fmt, ...) __attribute__((format(KOTOMARU_PRINTF, 2, 3)));

  protected:
    ~msgsink() = default;
};

// A sink that hands every message on to another one, which its owner may
// change between operations (a session's readers keep one for their whole
// life, while each request has a writer of its own); with none, messages
// go to the fallback given at construction.
class msgroute final : public msgsink {
  public:
    explicit msgroute(msgsink *fallback = nullptr) : fallback_(fallback) {}
    void failure(const char *msg) override;
    // Where messages go from now on; null: the fallback. The previous one.
    msgsink *reroute(msgsink *to) {
        msgsink *was = to_;
        to_ = to;
        return was;
    }

  private:
    msgsink *to_ = nullptr;
    msgsink *fallback_;
};
