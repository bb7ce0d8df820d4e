// The names of event types for reflection, kept apart from the rest of it so
// that the header declaring an event type can name it without more.
#pragma once

// The name of a method-pointer type (events). TNotifyEvent is known to
// reflection; other event types name themselves beside their declaration with
// VM_RTTI_EVENT_TYPE(TMouseEvent).
template <class T>
struct TRttiEventName {
  static const char16_t* Name() { return nullptr; }
};
#define VM_RTTI_EVENT_TYPE(T)                        \
  template <>                                        \
  struct TRttiEventName<T> {                         \
    static const char16_t* Name() { return u"" #T; } \
  };
