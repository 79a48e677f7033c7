/*
 * Exercises the late-binding layer through Sample, a class whose ClassInfo table lists its methods
 * and property accessors with their parameter kinds. late::invoke, call, get, let and set look a
 * member up by name in that table, coerce the caller's Variants into the typed parameters, and
 * write ByRef parameters back into the caller's variables. Further tests check the name lookup of
 * MemberIndex, dispatch ids, the class registry's creation by library and class name, and
 * EventSource calling DynamicObject sinks.
 */
#include <gtest/gtest.h>

#include "automation/dynamic_object.h"
#include "automation/event_source.h"
#include "automation/late.h"
#include "automation/registry.h"
#include "support/velmo_error.h"

namespace velmo {
namespace {

// A small class exercising every binding feature through one member table.
class Sample : public Object {
public:
    // Every instance answers with the one static table from info(), so lookups and dispatch ids
    // are shared by all Samples.
    const ClassInfo& class_info() const override { return info(); }
    static const ClassInfo& info()
    {
        // The table is built once, on the first call. Its order fixes the dispatch ids: Bump is
        // entry 0, Twice 1, and the Name get and let are entries 5 and 6, which
        // DispatchIdsFollowTheTable relies on.
        static const ClassInfo table {
            "SampleLib", "clsSample", Creatable::Yes,
            {
                method("Bump", &Sample::Bump, { param("lValue", VarType::Long), param("lBy", VarType::Long).optional_default(1) }),
                method("Twice", &Sample::Twice, { param("iValue", VarType::Integer).by_value() }, TypeName::of(VarType::Integer)),
                method("StoreThenFail", &Sample::StoreThenFail, { param("lValue", VarType::Long) }),
                method("Watch", &Sample::Watch, { param("lValue", VarType::Long), param("oPump", VarType::Object) }, TypeName::of(VarType::Long)),
                method("Kind", &Sample::Kind, { param("vAny", VarType::Variant).optional_() }, TypeName::of(VarType::String)),
                property_get("Name", &Sample::GetName, TypeName::of(VarType::String)),
                property_let("Name", &Sample::LetName, TypeName::of(VarType::String)),
            },
        };
        return table;
    }

    // Assigning to the ByRef writes into the caller's Variant. When lBy is omitted it arrives as
    // its declared default of 1.
    void Bump(ByRef<Long> value, ByRef<Long> by) { value = value.get() + by.get(); }
    // ArgumentsAndResults expects 21 to give 42 and 20000 to raise err::Overflow.
    Integer Twice(Integer value) { return value * 2; }
    void StoreThenFail(ByRef<Long> value)
    {
        // The store comes before the raise, so the caller's variable holds 7 even though the call
        // fails.
        value = 7;
        raise(err::InvalidArgument);
    }
    // Reads the variable, lets a handler run, reads it again: the second read sees the change.
    Long Watch(ByRef<Long> value, ByRef<ObjectRef> pump)
    {
        // This copies the value at entry, while value.get() below reads the caller's variable
        // again once the handler has run.
        Long before = value;
        // Run is looked up by name on whatever object was passed. In ByRefAliasesForTheWholeCall
        // its handler assigns 11 to the caller's variable.
        late::call(pump.get(), "Run");
        return value.get() - before;
    }
    // An omitted optional Variant reports is_missing and gives "missing". Any other value gives
    // its type's name, so 2.5 gives "Double".
    std::string Kind(Variant any) { return any.is_missing() ? "missing" : std::string(type_name(any.type())); }
    std::string GetName() { return name_; }
    void LetName(std::string value) { name_ = std::move(value); }

private:
    // Name reads "start" until it is first let.
    std::string name_ = "start";
};

// This is also the factory handed to register_class in CreatesRegisteredClassesOnly.
ObjectRef make_sample() { return std::make_shared<Sample>(); }

TEST(LateBinding, ByRefWritesIntoTheCallersVariable)
{
    auto sample = make_sample();
    Variant value(Long(10));
    Variant by(Long(5));
    Variant* args[] = { &value, &by };
    // Both arguments are ByRef, so 10 + 5 = 15 lands in value itself.
    late::invoke(sample, "bump", Invoke::Call, args);  // case-insensitive
    EXPECT_EQ(value, Variant(Long(15)));

    // A different type is coerced in and written back as the parameter's type.
    Variant text("3");
    Variant* one[] = { &text };
    // The text "3" is coerced to Long 3 and lBy takes its default 1, so the caller's Variant
    // becomes Long 4 and is no longer a string.
    late::invoke(sample, "Bump", Invoke::Call, one);  // lBy defaults to 1
    EXPECT_EQ(text, Variant(Long(4)));
}

TEST(LateBinding, StoredValueSurvivesAFailure)
{
    auto sample = make_sample();
    // The loop runs once with a Long and once with an Integer, so the write-back before the
    // failure is checked both with and without coercion.
    for (Variant start : { Variant(Long(0)), Variant(Integer(0)) }) {
        Variant* args[] = { &start };
        // The error's source is the library name from the table.
        EXPECT_VELMO_ERROR(late::invoke(sample, "StoreThenFail", Invoke::Call, args), err::InvalidArgument, "SampleLib");
        EXPECT_EQ(start.to_long().value(), 7);
    }
}

TEST(LateBinding, ByRefAliasesForTheWholeCall)
{
    auto sample = make_sample();
    Variant value(Long(1));
    auto pump = std::make_shared<DynamicObject>();
    // The handler captures value by reference, so it changes the very Variant passed as Watch's
    // first argument while Watch is still running.
    pump->on("Run", [&](Args) {
        value = Variant(Long(11));
        return Variant();
    });
    Variant pump_var { ObjectRef(pump) };
    Variant* args[] = { &value, &pump_var };
    // Watch returns 11 - 1 = 10. A parameter copied at entry would have given 0.
    EXPECT_EQ(late::invoke(sample, "Watch", Invoke::Call, args), Variant(Long(10)));
}

TEST(LateBinding, ArgumentsAndResults)
{
    auto sample = make_sample();
    EXPECT_EQ(late::call(sample, "Twice", 21), Variant(Integer(42)));
    EXPECT_VELMO_ERROR(late::call(sample, "Twice", 20000), err::Overflow, "SampleLib");
    EXPECT_EQ(late::call(sample, "Kind"), Variant("missing"));
    EXPECT_EQ(late::call(sample, "Kind", 2.5), Variant("Double"));
    // iValue has no default, so omitting it raises ArgumentNotOptional rather than
    // WrongArgumentCount.
    EXPECT_VELMO_ERROR(late::call(sample, "Twice"), err::ArgumentNotOptional, "SampleLib");
    EXPECT_VELMO_ERROR(late::call(sample, "Twice", 1, 2), err::WrongArgumentCount, "SampleLib");
    EXPECT_VELMO_ERROR(late::call(sample, "Nope"), err::MemberNotSupported, "SampleLib");
    // With no object there is no class to name, so the source is empty.
    EXPECT_VELMO_ERROR(late::call(ObjectRef(), "Twice", 1), err::ObjectNotSet, "");

    // "NAME" still finds the Name let accessor, because member names match in any letter case.
    late::let(sample, "NAME", "velmo");
    EXPECT_EQ(late::get(sample, "Name"), Variant("velmo"));
    // Name has only get and let accessors. An object assignment needs a set accessor, so it is not
    // supported.
    EXPECT_VELMO_ERROR(late::set(sample, "Name", sample), err::MemberNotSupported, "SampleLib");
}

// Names that agree in length and in their first and last eight letters, in either letter case,
// with duplicates and accessors of one name: each lookup finds the first member of its kind.
TEST(LateBinding, MemberIndexFindsTheFirstOfItsKind)
{
    auto member = [](std::string_view name, MemberKind kind) { return Member { name, kind }; };
    std::vector<Member> members {
        member("ScaleWidth", MemberKind::PropertyGet),
        member("ScaleWidth", MemberKind::PropertyLet),
        member("scalewidth", MemberKind::PropertyGet),  // a second get of the same name: never found
        member("PrefixAAAmiddle1Suffix12", MemberKind::Method),
        member("PrefixAAAmiddle2Suffix12", MemberKind::Method),
        member("PrefixAAAmiddle3Suffix12", MemberKind::Method),
        member("Line", MemberKind::Method),
        member("A", MemberKind::Method),
        member("", MemberKind::Method),
    };
    // The fillers alternate between "filler" and "Filler", starting with "filler" at i = 0. Their
    // first entry therefore sits at position 9, which the FILLER case expects.
    for (int i = 0; i < 200; ++i)
        members.push_back(member(i % 2 ? "Filler" : "filler", MemberKind::Method));

    // The index starts empty, and every find is given the table it searches.
    MemberIndex index;
    struct Case {
        std::string_view name;
        MemberKind kind;
        int expected;  // position in members, or -1 for none
    };
    // PrefixAAAmiddle4Suffix12 agrees with the stored names in length and in its first and last
    // eight letters, yet must not match. Lin is a prefix of Line. ScaleWidth exists only as
    // property accessors, so a Method or PropertySet lookup fails.
    const Case cases[] = {
        { "SCALEWIDTH", MemberKind::PropertyGet, 0 },
        { "scaleWidth", MemberKind::PropertyLet, 1 },
        { "ScaleWidth", MemberKind::Method, -1 },
        { "ScaleWidth", MemberKind::PropertySet, -1 },
        { "prefixaaamiddle2suffix12", MemberKind::Method, 4 },
        { "PrefixAAAmiddle3Suffix12", MemberKind::Method, 5 },
        { "PrefixAAAmiddle4Suffix12", MemberKind::Method, -1 },
        { "line", MemberKind::Method, 6 },
        { "Lin", MemberKind::Method, -1 },
        { "a", MemberKind::Method, 7 },
        { "", MemberKind::Method, 8 },
        { "FILLER", MemberKind::Method, 9 },
    };
    // The comparison is by address, so a hit must point into the table passed in, not into one the
    // index saw before.
    auto check = [&](const MemberIndex& index, const std::vector<Member>& table) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const Member* found = index.find(table, c.name, c.kind);
            if (c.expected < 0)
                EXPECT_EQ(found, nullptr);
            else
                EXPECT_EQ(found, &table[static_cast<size_t>(c.expected)]);
        }
    };
    check(index, members);
    // A copy (of a class's member table, say) builds its own index, over its own members.
    const std::vector<Member> copied_members = members;
    // The copy is searched over copied_members below, so its results must point into that vector
    // and not into members.
    const MemberIndex copy = index;
    check(copy, copied_members);
    // Members added after the first lookup are still found.
    members.push_back(member("Added", MemberKind::Method));
    // Pushing may reallocate members. Both lookups are therefore checked against the vector's
    // current addresses.
    EXPECT_EQ(index.find(members, "added", MemberKind::Method), &members.back());
    EXPECT_EQ(index.find(members, "Line", MemberKind::Method), &members[6]);
}

TEST(LateBinding, DispatchIdsFollowTheTable)
{
    const auto& info = Sample::info();
    EXPECT_EQ(info.dispid_of(0), first_dispid);
    EXPECT_EQ(info.dispid_of(5), first_dispid + 5);
    // Entry 6, the Name let, shares entry 5's id, so ids do not simply follow table positions.
    EXPECT_EQ(info.dispid_of(6), first_dispid + 5) << "a property's get and let share an id";
    auto sample = make_sample();
    Variant v(Integer(4));
    Variant* args[] = { &v };
    // first_dispid + 1 is Twice, so 4 doubles to 8.
    EXPECT_EQ(sample->invoke(first_dispid + 1, Invoke::Call, args), Variant(Integer(8)));
}

TEST(LateBinding, ThunkArityMustMatchTheTable)
{
    // Bump takes two ByRef parameters but this table lists one, so building the entry throws.
    EXPECT_THROW(method("Bump", &Sample::Bump, { param("lValue", VarType::Long) }), std::logic_error);
}

TEST(Registry, CreatesRegisteredClassesOnly)
{
    register_class(Sample::info(), make_sample);
    // The name is library.class and matches in any letter case.
    EXPECT_NE(create_object("samplelib.CLSSAMPLE"), nullptr);
    EXPECT_VELMO_ERROR(create_object("SampleLib.clsOther"), err::CannotCreateObject, "SampleLib.clsOther");
    // After the library is unregistered, the class can no longer be created by name.
    unregister_library("SampleLib");
    EXPECT_VELMO_ERROR(create_object("SampleLib.clsSample"), err::CannotCreateObject, "SampleLib.clsSample");
}

TEST(Events, RaiseCallsEachSinkByNameWithByRefArguments)
{
    EventSource source;
    auto sink = std::make_shared<DynamicObject>();
    sink->on("Changed", [](Args args) {
        *args[0] = Variant(Long(args[0]->to_long().value() + 1));
        return Variant();
    });
    source.connect(sink);
    // This sink has no Changed handler, and raise passes over it without an error.
    source.connect(std::make_shared<DynamicObject>());  // handles nothing: skipped
    Variant value(Long(1));
    Variant* args[] = { &value };
    source.raise("Changed", args);
    // Only the first sink handles Changed, so 1 becomes 2, not 3.
    EXPECT_EQ(value, Variant(Long(2)));
}

}  // namespace
}  // namespace velmo
