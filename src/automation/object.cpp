#include "automation/object.h"

#include <array>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <memory_resource>
#include <new>

#include "automation/late.h"

namespace velmo {

namespace {

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

}  // namespace

bool equals_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    // Callers mostly spell a name as the table does.
    if (a == b)
        return true;
    // Member names are ASCII, and every late-bound call compares a few of them: no locale.
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower_ascii(a[i]) != lower_ascii(b[i]))
            return false;
    }
    return true;
}

std::string to_lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

Variant Param::omitted_value() const
{
    if (has_default)
        return default_value;
    switch (type.vt) {
    case VarType::Variant: return Variant::missing();
    case VarType::String: return Variant(std::string());
    case VarType::Boolean: return Variant(False);
    case VarType::Object: return Variant(ObjectRef());
    default: return Variant(0).converted_to(type.vt);
    }
}

DispId ClassInfo::dispid_of(size_t index) const
{
    // Accessors of one property share the id of the first of them in the table.
    DispId id = first_id;
    for (size_t i = 0; i < index; ++i) {
        bool shares = false;
        for (size_t j = 0; j < i; ++j) {
            if (equals_ignoring_case(members[j].name, members[i].name))
                shares = true;
        }
        if (!shares)
            ++id;
    }
    for (size_t j = 0; j < index; ++j) {
        if (equals_ignoring_case(members[j].name, members[index].name))
            return dispid_of(j);
    }
    return id;
}

namespace {

// The name's first and last eight bytes (fewer when shorter) in lower case, its length and the
// kind: a name's accessors hash apart, and two names alike in all of that only probe further.
size_t name_hash(std::string_view name, MemberKind kind)
{
    constexpr uint64_t letters_lowered = 0x2020202020202020;  // the bit that tells an ASCII letter's case
    constexpr uint64_t multiplier = 0x9E3779B97F4A7C15;
    uint64_t head = 0;
    uint64_t tail = 0;
    if (name.size() >= 8) {
        std::memcpy(&head, name.data(), 8);
        std::memcpy(&tail, name.data() + name.size() - 8, 8);
    } else {
        for (char c : name)
            head = head << 8 | static_cast<unsigned char>(c);
    }
    uint64_t hash = (name.size() << 2 | static_cast<uint64_t>(kind)) * multiplier;
    hash = ((hash ^ (head | letters_lowered)) * multiplier) ^ ((tail | letters_lowered) * multiplier);
    return static_cast<size_t>(hash ^ (hash >> 32));
}

bool is_named(const Member& member, std::string_view name, MemberKind kind) { return member.kind == kind && equals_ignoring_case(member.name, name); }

}  // namespace

// Open addressing: each slot holds a member's position + 1, or 0 when empty; at most half full.
// Members go in in table order, so along a name's probe chain its first member comes before any
// later one of the same kind and name, and is the one found.
struct MemberIndex::Table {
    const Member* members;
    size_t count;
    std::vector<uint32_t> slots;

    explicit Table(const std::vector<Member>& table) : members(table.data()), count(table.size())
    {
        size_t size = 8;
        while (size < 2 * count)
            size *= 2;
        slots.assign(size, 0);
        for (size_t i = 0; i < count; ++i) {
            size_t at = name_hash(table[i].name, table[i].kind) & (slots.size() - 1);
            while (slots[at] != 0)
                at = (at + 1) & (slots.size() - 1);
            slots[at] = static_cast<uint32_t>(i + 1);
        }
    }

    const Member* lookup(std::string_view name, MemberKind kind) const
    {
        for (size_t at = name_hash(name, kind) & (slots.size() - 1); slots[at] != 0; at = (at + 1) & (slots.size() - 1)) {
            const Member& m = members[slots[at] - 1];
            if (is_named(m, name, kind))
                return &m;
        }
        return nullptr;
    }
};

void MemberIndex::reset() { delete table_.exchange(nullptr); }

const Member* MemberIndex::find(const std::vector<Member>& members, std::string_view name, MemberKind kind) const
{
    const Table* table = table_.load(std::memory_order_acquire);
    if (table && table->members == members.data() && table->count == members.size())
        return table->lookup(name, kind);
    return find_slowly(members, name, kind);
}

const Member* MemberIndex::find_slowly(const std::vector<Member>& members, std::string_view name, MemberKind kind) const
{
    if (!table_.load(std::memory_order_acquire)) {
        auto built = std::make_unique<Table>(members);
        Table* expected = nullptr;
        if (table_.compare_exchange_strong(expected, built.get(), std::memory_order_acq_rel))
            built.release();
        return find(members, name, kind);
    }
    // A table made before members were added (or moved) no longer describes them: walk them.
    for (const auto& m : members) {
        if (is_named(m, name, kind))
            return &m;
    }
    return nullptr;
}

const Member* Object::find_member(std::string_view name, Invoke how) const
{
    const ClassInfo& info = class_info();
    auto find = [&](MemberKind kind) { return info.index.find(info.members, name, kind); };
    switch (how) {
    case Invoke::Call:
        if (auto* m = find(MemberKind::Method))
            return m;
        return find(MemberKind::PropertyGet);
    case Invoke::Let:
        return find(MemberKind::PropertyLet);
    case Invoke::Set:
        return find(MemberKind::PropertySet);
    }
    return nullptr;
}

Variant Object::invoke(std::string_view name, Invoke how, Args args)
{
    const Member* member = find_member(name, how);
    if (!member)
        throw Error(err::MemberNotSupported, std::string(class_info().library));
    return invoke_member(*member, args);
}

Variant Object::invoke(DispId id, Invoke how, Args args)
{
    const auto& info = class_info();
    for (size_t i = 0; i < info.members.size(); ++i) {
        if (info.dispid_of(i) == id)
            return invoke(info.members[i].name, how, args);
    }
    throw Error(err::MemberNotSupported, std::string(info.library));
}

namespace {

// The missing marker given for a typed parameter stands for an omitted argument.
bool given_as_missing(const Param& param, const Variant& arg) { return arg.is_missing() && param.type.vt != VarType::Variant; }

// A by-value parameter that the member's code takes as it stands gets a copy, so that the code
// cannot change the caller's variable.
bool copied_for_the_call(const Param& param) { return param.pass == Pass::ByValue && !param.converted_by_callee; }

}  // namespace

Variant Object::invoke_member(const Member& member, Args args)
{
    const auto& params = member.params;
    if (args.size() > params.size())
        throw Error(err::WrongArgumentCount, std::string(class_info().library));

    // Most calls give every argument and bind each to the caller's variable: nothing to make.
    bool as_given = args.size() == params.size();
    for (size_t i = 0; as_given && i < args.size(); ++i)
        as_given = !given_as_missing(params[i], *args[i]) && !copied_for_the_call(params[i]);
    if (as_given)
        return run_thunk(member, args);

    // The rest are bound in a buffer on the stack rather than on the heap: most members take a
    // few parameters.
    alignas(Variant) std::array<std::byte, 8 * (sizeof(Variant) + sizeof(Variant*))> buffer;
    std::pmr::monotonic_buffer_resource arena(buffer.data(), buffer.size());
    // Values of the call's own are made only for the parameters that need one; reserved up front,
    // so that the pointers bound to them stay valid.
    std::pmr::vector<Variant> filled(&arena);
    filled.reserve(params.size());
    std::pmr::vector<Variant*> bound(params.size(), std::pmr::polymorphic_allocator<Variant*>(&arena));
    // Omitted trailing arguments, and the missing marker given for a typed optional parameter,
    // arrive as the parameter's default or zero value.
    for (size_t i = 0; i < params.size(); ++i) {
        bool omitted = i >= args.size() || given_as_missing(params[i], *args[i]);
        if (omitted && !params[i].optional)
            throw Error(err::ArgumentNotOptional, std::string(class_info().library));
        if (omitted) {
            bound[i] = &filled.emplace_back(params[i].omitted_value());
        } else if (copied_for_the_call(params[i])) {
            bound[i] = &filled.emplace_back(*args[i]);
        } else {
            bound[i] = args[i];
        }
    }
    return run_thunk(member, bound);
}

Variant Object::run_thunk(const Member& member, Args bound)
{
    try {
        return member.thunk(*this, bound);
    } catch (Error& error) {
        error.set_source_if_empty(class_info().library);
        throw;
    } catch (const std::bad_alloc&) {
        throw Error(err::OutOfMemory, std::string(class_info().library));
    } catch (const std::exception& e) {
        throw Error(err::OutOfMemory, std::string(class_info().library), std::string("Internal failure: ") + e.what());
    }
}

namespace late {

Variant invoke(const ObjectRef& object, std::string_view name, Invoke how, Args args)
{
    if (!object)
        raise(err::ObjectNotSet);
    return object->invoke(name, how, args);
}

void let(const ObjectRef& object, std::string_view name, Variant value)
{
    Variant* args[] = { &value };
    invoke(object, name, Invoke::Let, args);
}

void set(const ObjectRef& object, std::string_view name, ObjectRef value)
{
    Variant boxed(std::move(value));
    Variant* args[] = { &boxed };
    invoke(object, name, Invoke::Set, args);
}

}  // namespace late

}  // namespace velmo
