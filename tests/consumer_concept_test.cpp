// The decoder takes only consumers that declare their own event(): one
// whose event() is misspelt, and so would use the base's that does nothing,
// does not compile. Checked at compile time.
#include "check/event_checker.h"
#include "listing/event_listing.h"
#include "score/event_decoder.h"
#include "stats/usage_counter.h"

namespace scorevue {
namespace {

struct Spelt : EventConsumer {
  void event(const ScoreEvent&) {}
};
struct Misspelt : EventConsumer {
  void evnet(const ScoreEvent&) {}
};
// A consumer of a consumer that declares event() keeps its event().
struct Stopping : Spelt {
  bool stopped() const { return true; }
};
struct MisspeltBelow : Misspelt {
  bool stopped() const { return true; }
};
// event() that takes no event.
struct WrongEvent : EventConsumer {
  void event() {}
};

template <class Consumer>
concept Decodable = requires(EventDecoder& decoder, Consumer& consumer) {
  decoder.decode(consumer);
};

static_assert(Decodable<Spelt>);
static_assert(Decodable<Stopping>);
static_assert(!Decodable<EventConsumer>);
static_assert(!Decodable<Misspelt>);
static_assert(!Decodable<MisspeltBelow>);
static_assert(!Decodable<WrongEvent>);

// The tools' own consumers.
static_assert(Decodable<EventChecker>);
static_assert(Decodable<FullListing>);
static_assert(Decodable<FilteredListing>);
static_assert(Decodable<UsageCounter>);
static_assert(Decodable<BothConsumers<FullListing, UsageCounter>>);

}  // namespace
}  // namespace scorevue
