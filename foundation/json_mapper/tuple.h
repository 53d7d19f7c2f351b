#pragma once
// Tuple records of 2 to 6 values with the fields field1 to fieldN, written as JSON arrays of their fields in order.
// A new tuple has every field at its default value. Each arity extends the one below it by one field.

namespace JsonMapper_1_0 {

template <typename... T>
struct Tuple {
  static_assert(sizeof...(T) >= 2 && sizeof...(T) <= 6, "tuples hold 2 to 6 fields");
};

template <typename T1, typename T2>
struct Tuple<T1, T2> {
  T1 field1{};
  T2 field2{};
  template <typename V>
  void Describe(V& v) {
    v.Field("field1", field1);
    v.Field("field2", field2);
  }
  bool operator==(const Tuple&) const = default;
};

template <typename T1, typename T2, typename T3>
struct Tuple<T1, T2, T3> : Tuple<T1, T2> {
  T3 field3{};
  template <typename V>
  void Describe(V& v) {
    Tuple<T1, T2>::Describe(v);
    v.Field("field3", field3);
  }
  bool operator==(const Tuple&) const = default;
};

template <typename T1, typename T2, typename T3, typename T4>
struct Tuple<T1, T2, T3, T4> : Tuple<T1, T2, T3> {
  T4 field4{};
  template <typename V>
  void Describe(V& v) {
    Tuple<T1, T2, T3>::Describe(v);
    v.Field("field4", field4);
  }
  bool operator==(const Tuple&) const = default;
};

template <typename T1, typename T2, typename T3, typename T4, typename T5>
struct Tuple<T1, T2, T3, T4, T5> : Tuple<T1, T2, T3, T4> {
  T5 field5{};
  template <typename V>
  void Describe(V& v) {
    Tuple<T1, T2, T3, T4>::Describe(v);
    v.Field("field5", field5);
  }
  bool operator==(const Tuple&) const = default;
};

template <typename T1, typename T2, typename T3, typename T4, typename T5, typename T6>
struct Tuple<T1, T2, T3, T4, T5, T6> : Tuple<T1, T2, T3, T4, T5> {
  T6 field6{};
  template <typename V>
  void Describe(V& v) {
    Tuple<T1, T2, T3, T4, T5>::Describe(v);
    v.Field("field6", field6);
  }
  bool operator==(const Tuple&) const = default;
};

}  // namespace JsonMapper_1_0
