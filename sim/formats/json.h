// A small writer of indented JSON, enough for what the simulator prints.
#pragma once

#include <string>
#include <vector>

#include "host/types.h"

namespace vek2sim {

class JsonWriter {
public:
    JsonWriter& begin_object();
    JsonWriter& end_object();
    JsonWriter& begin_array();
    JsonWriter& end_array();
    /// The key of the next value inside an object.
    JsonWriter& key(const std::string& k);
    JsonWriter& value(const std::string& s);
    JsonWriter& value(const char* s);
    JsonWriter& value(double d);  ///< the shortest text that reads back as the same double
    JsonWriter& value(int i);
    JsonWriter& value(unsigned i);
    JsonWriter& value(bool b);
    JsonWriter& null();
    JsonWriter& value(const VECTOR3& v);  ///< [x, y, z]

    /// The text written, with a final line end.
    std::string str() const { return out_ + "\n"; }

private:
    void before_value();
    void quoted(const std::string& s);
    void newline();

    std::string out_;
    std::vector<bool> first_;  // per open container: nothing written in it yet
    bool after_key_ = false;
};

}  // namespace vek2sim
