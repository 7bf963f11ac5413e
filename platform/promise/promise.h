// A promise of a value: a resolver callable from any thread and chaining steps run on a queue.
#pragma once

#include "platform/dispatch/queue.h"

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace promise {

/// The error of a cancelled operation. Catch handlers skip it unless they ask for all errors.
class CancellationError : public std::exception {
public:
    const char* what() const noexcept override;
};

/// True when the error is a `CancellationError` (or derives from it).
bool isCancellation(const std::exception_ptr& error);

/// The error's description: `what()` of a std::exception, else a fixed text. Empty for no error.
std::string describe(const std::exception_ptr& error);

enum class CatchPolicy { allErrors, allErrorsExceptCancellation };

template <class T> class Promise;
template <class T> class Resolver;

namespace detail {

template <class T> using Box = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <class X> struct PromiseTraits : std::false_type {};
template <class U> struct PromiseTraits<Promise<U>> : std::true_type { using value_type = U; };

// The shared state of one promise. Once resolved it never changes again, so handlers read it
// without the lock.
template <class T> class State : public std::enable_shared_from_this<State<T>> {
public:
    using Handler = std::function<void(const std::shared_ptr<const State>&)>;

    void resolve(std::optional<Box<T>> value, std::exception_ptr error) {
        std::vector<Handler> handlers;
        {
            std::lock_guard lock(mutex_);
            if (resolved_)
                return; // the first resolution wins
            value_ = std::move(value);
            error_ = std::move(error);
            resolved_ = true;
            handlers.swap(handlers_);
        }
        const std::shared_ptr<const State> self = this->shared_from_this();
        for (Handler& h : handlers)
            h(self);
    }

    /// Calls the handler once the promise is resolved: now, on this thread, when it already is.
    void observe(Handler handler) {
        {
            std::lock_guard lock(mutex_);
            if (!resolved_) {
                handlers_.push_back(std::move(handler));
                return;
            }
        }
        handler(this->shared_from_this());
    }

    bool resolved() const {
        std::lock_guard lock(mutex_);
        return resolved_;
    }
    // Only after resolved() held:
    const std::optional<Box<T>>& value() const { return value_; }
    const std::exception_ptr& error() const { return error_; }

private:
    mutable std::mutex mutex_;
    bool resolved_ = false;
    std::optional<Box<T>> value_;
    std::exception_ptr error_;
    std::vector<Handler> handlers_;
};

// Calls a continuation with the fulfilled value (nothing for a promise of void).
template <class T, class F> decltype(auto) callWithValue(F& f, const State<T>& state) {
    if constexpr (std::is_void_v<T>)
        return f();
    else
        return f(*state.value());
}

template <class T, class F> struct ValueResult { using type = std::invoke_result_t<F&, const T&>; };
template <class F> struct ValueResult<void, F> { using type = std::invoke_result_t<F&>; };

} // namespace detail

/// The writing side of a promise. Copies share the promise; the first fulfil or reject wins and
/// later ones are ignored. Callable from any thread.
template <class T> class Resolver {
public:
    template <class V = T>
    requires(!std::is_void_v<V>) void fulfill(V value) const {
        state_->resolve(detail::Box<T>(std::move(value)), nullptr);
    }
    void fulfill() const requires std::is_void_v<T> { state_->resolve(std::monostate{}, nullptr); }
    void reject(std::exception_ptr error) const { state_->resolve(std::nullopt, std::move(error)); }
    template <class E>
    requires std::is_base_of_v<std::exception, std::decay_t<E>>
    void reject(E&& error) const { reject(std::make_exception_ptr(std::forward<E>(error))); }

private:
    friend class Promise<T>;
    explicit Resolver(std::shared_ptr<detail::State<T>> state) : state_(std::move(state)) {}
    std::shared_ptr<detail::State<T>> state_;
};

/// A value that becomes available later, or an error. Copies share the same result.
///
/// Every chaining step runs its body on a queue: the main queue unless one is given. A
/// rejection passes the value steps (`then`, `map`, `get`, `done`) by, without running them,
/// until an `ensure` (which runs either way) or a `catchError`. A body that throws rejects the
/// promise the step returns.
template <class T> class Promise {
public:
    using value_type = T;
    static_assert(!std::is_reference_v<T>, "a promise holds a value, not a reference");

    /// Runs the body now, on this thread, with the resolver; a body that throws rejects.
    explicit Promise(const std::function<void(Resolver<T>)>& body)
        : state_(std::make_shared<detail::State<T>>()) {
        try {
            body(Resolver<T>(state_));
        } catch (...) {
            state_->resolve(std::nullopt, std::current_exception());
        }
    }

    /// A pending promise and the resolver that settles it.
    static std::pair<Promise, Resolver<T>> pending() {
        Promise p{std::make_shared<detail::State<T>>()};
        Resolver<T> r(p.state_);
        return {std::move(p), std::move(r)};
    }

    /// A promise fulfilled with the value.
    template <class V = T>
    requires(!std::is_void_v<V>) static Promise value(V v) {
        auto [p, r] = pending();
        r.fulfill(std::move(v));
        return p;
    }
    static Promise value() requires std::is_void_v<T> {
        auto [p, r] = pending();
        r.fulfill();
        return p;
    }

    /// A promise rejected with the error.
    static Promise error(std::exception_ptr e) {
        auto [p, r] = pending();
        r.reject(std::move(e));
        return p;
    }
    template <class E>
    requires std::is_base_of_v<std::exception, std::decay_t<E>>
    static Promise error(E&& e) { return error(std::make_exception_ptr(std::forward<E>(e))); }

    bool isPending() const { return !state_->resolved(); }
    bool isResolved() const { return state_->resolved(); }
    bool isFulfilled() const { return state_->resolved() && !state_->error(); }
    bool isRejected() const { return state_->resolved() && state_->error(); }
    /// The value once fulfilled; none while pending or when rejected.
    template <class V = T>
    requires(!std::is_void_v<V>) std::optional<V> fulfilledValue()
    const {
        if (!isFulfilled())
            return std::nullopt;
        return *state_->value();
    }
    /// The error once rejected; null otherwise.
    std::exception_ptr rejectionError() const { return state_->resolved() ? state_->error() : nullptr; }

    /// Continues with another promise: `body(value)` returns a `Promise<U>`.
    template <class F> auto then(F body) const { return then(dispatch::Queue::main(), std::move(body)); }
    template <class F> auto then(dispatch::Queue& on, F body) const {
        using R = typename detail::ValueResult<T, F>::type;
        static_assert(detail::PromiseTraits<R>::value, "then's body returns a promise; use map for a value");
        using U = typename detail::PromiseTraits<R>::value_type;
        return chain<U>(on, std::move(body), [](F& f, const detail::State<T>& s, const Resolver<U>& next) {
            detail::callWithValue<T>(f, s).pipeTo(next);
        });
    }

    /// Continues with a value: `body(value)` returns a `U` (or nothing, for a promise of void).
    template <class F> auto map(F body) const { return map(dispatch::Queue::main(), std::move(body)); }
    template <class F> auto map(dispatch::Queue& on, F body) const {
        using U = typename detail::ValueResult<T, F>::type;
        return chain<U>(on, std::move(body), [](F& f, const detail::State<T>& s, const Resolver<U>& next) {
            if constexpr (std::is_void_v<U>) {
                detail::callWithValue<T>(f, s);
                next.fulfill();
            } else {
                next.fulfill(detail::callWithValue<T>(f, s));
            }
        });
    }

    /// Looks at the value and passes it on unchanged.
    template <class F> Promise get(F body) const { return get(dispatch::Queue::main(), std::move(body)); }
    template <class F> Promise get(dispatch::Queue& on, F body) const {
        return chain<T>(on, std::move(body), [](F& f, const detail::State<T>& s, const Resolver<T>& next) {
            detail::callWithValue<T>(f, s);
            forward(s, next);
        });
    }

    /// Consumes the value; the returned promise of void says when the body ran (or why not).
    template <class F> Promise<void> done(F body) const {
        return done(dispatch::Queue::main(), std::move(body));
    }
    template <class F> Promise<void> done(dispatch::Queue& on, F body) const {
        return chain<void>(on, std::move(body),
                           [](F& f, const detail::State<T>& s, const Resolver<void>& next) {
                               detail::callWithValue<T>(f, s);
                               next.fulfill();
                           });
    }

    /// Runs the body whether the promise was fulfilled or rejected, then passes the result on.
    template <class F> Promise ensure(F body) const {
        return ensure(dispatch::Queue::main(), std::move(body));
    }
    template <class F> Promise ensure(dispatch::Queue& on, F body) const {
        // Named variables, not a structured binding: clang before 16 cannot capture a binding.
        auto made = Promise<T>::pending();
        Promise<T> next = std::move(made.first);
        Resolver<T> resolver = std::move(made.second);
        state_->observe([queue = on.shared_from_this(), body = std::move(body),
                         resolver](const std::shared_ptr<const detail::State<T>>& s) mutable {
            queue->async([s, body = std::move(body), resolver]() mutable {
                try {
                    body();
                } catch (...) {
                    resolver.reject(std::current_exception());
                    return;
                }
                forward(*s, resolver);
            });
        });
        return next;
    }

    /// Handles a rejection: `body(error)` with the std::exception_ptr. Cancellation errors are
    /// skipped unless the policy is `allErrors`. Ends the chain.
    template <class F> void catchError(F body) const {
        catchError(dispatch::Queue::main(), CatchPolicy::allErrorsExceptCancellation, std::move(body));
    }
    template <class F> void catchError(dispatch::Queue& on, F body) const {
        catchError(on, CatchPolicy::allErrorsExceptCancellation, std::move(body));
    }
    template <class F> void catchError(dispatch::Queue& on, CatchPolicy policy, F body) const {
        state_->observe([queue = on.shared_from_this(), policy,
                         body = std::move(body)](const std::shared_ptr<const detail::State<T>>& s) mutable {
            if (!s->error())
                return;
            if (policy == CatchPolicy::allErrorsExceptCancellation && isCancellation(s->error()))
                return;
            queue->async([s, body = std::move(body)]() mutable { body(s->error()); });
        });
    }

    /// Settles `next` with this promise's result when it comes (on the resolving thread).
    void pipeTo(const Resolver<T>& next) const {
        state_->observe([next](const std::shared_ptr<const detail::State<T>>& s) { forward(*s, next); });
    }

private:
    template <class U> friend class Promise;

    explicit Promise(std::shared_ptr<detail::State<T>> state) : state_(std::move(state)) {}

    static void forward(const detail::State<T>& s, const Resolver<T>& next) {
        if (s.error())
            next.reject(s.error());
        else if constexpr (std::is_void_v<T>)
            next.fulfill();
        else
            next.fulfill(*s.value());
    }

    // A step that runs `step(body, state, next)` on the queue when this promise is fulfilled and
    // passes a rejection straight on.
    template <class U, class F, class Step> Promise<U> chain(dispatch::Queue& on, F body, Step step) const {
        auto made = Promise<U>::pending(); // named variables, as in `ensure`
        Promise<U> next = std::move(made.first);
        Resolver<U> resolver = std::move(made.second);
        state_->observe([queue = on.shared_from_this(), body = std::move(body), step,
                         resolver](const std::shared_ptr<const detail::State<T>>& s) mutable {
            if (s->error()) {
                resolver.reject(s->error());
                return;
            }
            queue->async([s, body = std::move(body), step, resolver]() mutable {
                try {
                    step(body, *s, resolver);
                } catch (...) {
                    resolver.reject(std::current_exception());
                }
            });
        });
        return next;
    }

    std::shared_ptr<detail::State<T>> state_;
};

/// Starts a chain: runs the body now and returns its promise; a body that throws gives a
/// rejected promise.
template <class F> auto firstly(F body) -> std::invoke_result_t<F&> {
    using R = std::invoke_result_t<F&>;
    static_assert(detail::PromiseTraits<R>::value, "firstly's body returns a promise");
    try {
        return body();
    } catch (...) {
        return R::error(std::current_exception());
    }
}

} // namespace promise
