/*
 * Drives touches through the harness and answers questions about a running game from its event
 * list. The look-ups scan that list from launch in order, so a count taken late in a test includes
 * what the launch itself caused.
 */
#include "tests/game/GameTest.h"

namespace molarix::testing {

// The point is fixed before the touch begins, so the release lands there even if the node moves or
// goes away during the frame between.
void tap(Harness& h, const mx::Node* node) {
    mx::Vec2 at = h.viewCenter(node);
    h.touch(mx::TouchPhase::Began, at.x, at.y);
    h.stepFrames(1);
    h.touch(mx::TouchPhase::Ended, at.x, at.y);
}

// The expectation does not stop the test: with several matches the first is returned, with none a
// null pointer.
mx::Node* only(Harness& h, const std::string& file) {
    auto nodes = h.findTexture(file);
    EXPECT_EQ(nodes.size(), 1u) << file;
    return nodes.empty() ? nullptr : nodes.front();
}

std::vector<std::string> hostNames(const Harness& h) {
    std::vector<std::string> out;
    for (const TimedEvent& e : h.allEvents()) {
        if (e.event.type == "host") {
            out.push_back(*e.event.field("name"));
        }
    }
    return out;
}

int countHost(const Harness& h, const std::string& name) {
    return int(h.hostMessages(name).size());
}

std::vector<TimedEvent> eventsOfType(const Harness& h, const std::string& type) {
    std::vector<TimedEvent> out;
    for (const TimedEvent& e : h.allEvents()) {
        if (e.event.type == type) {
            out.push_back(e);
        }
    }
    return out;
}

// Zero is a real time, that of messages sent during launch, so a missing one needs a negative
// value.
double firstHostTime(const Harness& h, const std::string& name) {
    for (const TimedEvent& e : h.allEvents()) {
        if (e.event.type == "host" && *e.event.field("name") == name) {
            return e.t;
        }
    }
    return -1;
}

bool logged(const Harness& h, const std::string& text) {
    for (const TimedEvent& e : h.allEvents()) {
        const std::string* line = e.event.field("text");
        if (e.event.type == "log" && line && *line == text) {
            return true;
        }
    }
    return false;
}

}  // namespace molarix::testing
