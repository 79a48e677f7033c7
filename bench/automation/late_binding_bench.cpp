// The cost of one late-bound call as the painters make it: Line with six by-value arguments, found
// by name on an object with a member table of ordinary size; and a property read by name on an
// object with as many members as a host form, its own last in the table.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "automation/late.h"

namespace velmo {
namespace {

class Target : public Object {
public:
    static const ClassInfo& info()
    {
        static const ClassInfo table {
            "Bench", "Target", Creatable::No,
            {
                property_get("ScaleWidth", &Target::ScaleWidth, TypeName::of(VarType::Double)),
                property_get("ScaleHeight", &Target::ScaleWidth, TypeName::of(VarType::Double)),
                property_get("Width", &Target::ScaleWidth, TypeName::of(VarType::Double)),
                property_get("Height", &Target::ScaleWidth, TypeName::of(VarType::Double)),
                property_let("DrawWidth", &Target::LetDrawWidth, TypeName::of(VarType::Integer)),
                property_let("DrawStyle", &Target::LetDrawWidth, TypeName::of(VarType::Integer)),
                property_let("DrawMode", &Target::LetDrawWidth, TypeName::of(VarType::Integer)),
                method("Line", &Target::Line,
                    { param("Flags", VarType::Integer).by_value(), param("X1", VarType::Single).by_value(), param("Y1", VarType::Single).by_value(),
                        param("X2", VarType::Single).by_value(), param("Y2", VarType::Single).by_value(), param("Color", VarType::Long).by_value() }),
            },
        };
        return table;
    }
    const ClassInfo& class_info() const override { return info(); }

    double ScaleWidth() { return 255; }
    void LetDrawWidth(Integer value) { last_ = value.value(); }
    void Line(Integer flags, float x1, float y1, float x2, float y2, Long color)
    {
        sum_ += flags.value() + x1 + y1 + x2 + y2 + static_cast<float>(color.value());
    }
    float sum_ = 0;
    int last_ = 0;
};

void BM_LateBoundLine(benchmark::State& state)
{
    ObjectRef target = std::make_shared<Target>();
    int i = 0;
    for (auto _ : state) {
        late::call(target, "Line", Integer(6), Integer(i & 255), Integer(0), Integer(i & 255), Integer(255), Long(0x00FF00));
        ++i;
    }
}
BENCHMARK(BM_LateBoundLine);

void BM_LateBoundPropertyRead(benchmark::State& state)
{
    ObjectRef target = std::make_shared<Target>();
    for (auto _ : state)
        benchmark::DoNotOptimize(late::get(target, "ScaleHeight").to_double());
}
BENCHMARK(BM_LateBoundPropertyRead);

// Target's members after a hundred others, as a form's own follow the surface members it shares.
class LargeTarget : public Target {
public:
    static const ClassInfo& info()
    {
        static const std::vector<std::string> fillers = [] {
            std::vector<std::string> names;
            for (int i = 0; i < 100; ++i)
                names.push_back("Member" + std::to_string(i));
            return names;
        }();
        static const ClassInfo table = [] {
            ClassInfo made { "Bench", "LargeTarget", Creatable::No, {} };
            for (const auto& name : fillers)
                made.members.push_back(property_get(name, &Target::ScaleWidth, TypeName::of(VarType::Double)));
            for (const auto& member : Target::info().members)
                made.members.push_back(member);
            return made;
        }();
        return table;
    }
    const ClassInfo& class_info() const override { return info(); }
};

void BM_LateBoundPropertyReadInALargeTable(benchmark::State& state)
{
    ObjectRef target = std::make_shared<LargeTarget>();
    for (auto _ : state)
        benchmark::DoNotOptimize(late::get(target, "ScaleHeight").to_double());
}
BENCHMARK(BM_LateBoundPropertyReadInALargeTable);

}  // namespace
}  // namespace velmo
