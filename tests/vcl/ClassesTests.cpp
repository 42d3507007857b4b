/*
 * Exercises the component base layer: ownership and naming, references that clear themselves when
 * their target dies, events, pointer and string lists, and enum sets. Each test builds its own
 * objects and shares nothing with the others. The ownership tests mix owners on the stack with
 * components on the heap, so the order of the deletes is part of what they check. Destructors that
 * log or count make the moment of freeing visible.
 */
#include <gtest/gtest.h>

#include <memory>

#include "vcl/Classes.h"

namespace {

using namespace vcl;

// Records what it hears and keeps one reference.
class TWatcher : public TComponent {
 public:
  using TComponent::TComponent;
  TRef<TComponent> Target{this};
  // Holds bare pointers whose components may already be freed, so compare them but never
  // dereference them.
  std::vector<std::pair<TComponent*, TOperation>> Heard;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    Heard.emplace_back(AComponent, Operation);
    TComponent::Notification(AComponent, Operation);
  }
};

TEST(Components, OwnersFreeWhatTheyOwnLastFirst) {
  std::vector<String> freed;
  struct TLogged : TComponent {
    // SetName runs after the base has joined O, so a name it rejects unwinds only the base:
    // ~TLogged never runs and nothing is logged.
    TLogged(TComponent* O, std::vector<String>& L, const char* N) : TComponent(O), Log(L) { SetName(N); }
    ~TLogged() override { Log.push_back(Name()); }
    std::vector<String>& Log;
  };
  auto* root = new TComponent(nullptr);
  auto* a = new TLogged(root, freed, "A");
  new TLogged(a, freed, "A1");
  new TLogged(root, freed, "B");
  // Only direct components count: A1 belongs to A.
  EXPECT_EQ(root->ComponentCount(), 2);
  EXPECT_EQ(root->FindComponent("b")->Name(), "B");
  EXPECT_EQ(a->ComponentIndex(), 0);
  EXPECT_THROW(new TLogged(root, freed, "A"), EComponentError);  // names are unique per owner
  EXPECT_THROW(a->SetName("1st"), EComponentError);
  EXPECT_TRUE(freed.empty());            // the refused one never finished construction
  EXPECT_EQ(root->ComponentCount(), 2);  // and left its owner again
  delete root;
  // Last created first; an owner's own destructor runs before its components go.
  EXPECT_EQ(freed, (std::vector<String>{"B", "A", "A1"}));
}

TEST(Components, FreeNotificationsClearReferencesAcrossOwners) {
  // Both owners live on the stack and free whatever they still own at the end, so a component
  // deleted by hand must leave its owner first or it would be freed twice.
  TComponent rootA(nullptr), rootB(nullptr);
  auto* watcher = new TWatcher(&rootA);
  auto* target = new TComponent(&rootB);
  watcher->Target = target;
  auto* sibling = new TComponent(&rootA);
  delete target;  // owned elsewhere: only the free notification tells the watcher
  EXPECT_EQ(watcher->Target.Get(), nullptr);
  ASSERT_FALSE(watcher->Heard.empty());
  EXPECT_EQ(watcher->Heard.back(), std::make_pair(target, opRemove));

  // Components of one owner hear of each other's insertion and removal.
  watcher->Heard.clear();
  watcher->Target = sibling;
  delete sibling;
  EXPECT_EQ(watcher->Target.Get(), nullptr);
  // A removed notification leaves the reference alone until it is cleared by hand.
  auto* other = new TComponent(&rootB);
  watcher->Target = other;
  watcher->RemoveFreeNotification(other);
  // Has to come before the delete: with the notification removed, Target would be left pointing at
  // freed memory.
  watcher->Target = nullptr;
  delete other;
  EXPECT_EQ(watcher->Target.Get(), nullptr);
  // A watcher that goes first leaves nothing behind in the one it watched.
  auto* watched = new TComponent(&rootB);
  watcher->Target = watched;
  delete watcher;
  delete watched;  // ASan: no use of the freed watcher
}

TEST(Components, StateAndLoading) {
  TComponent c(nullptr);
  EXPECT_TRUE(c.ComponentState().Empty());
  c.BeginLoading();
  EXPECT_TRUE(c.ComponentState().Contains(csLoading));
  c.Loaded();
  EXPECT_FALSE(c.ComponentState().Contains(csLoading));
  c.SetDesigning(true);
  EXPECT_TRUE(c.ComponentState().Contains(csDesigning));
}

TEST(MethodEvents, KeepCodeObjectAndName) {
  struct THandler : TObject {
    void Handle(TObject* Sender) { Seen = Sender; }
    TObject* Seen = nullptr;
  } handler;
  TNotifyEvent e(&handler, &THandler::Handle, "Handle");
  ASSERT_TRUE(e);
  e(&handler);
  EXPECT_EQ(handler.Seen, &handler);
  EXPECT_EQ(e.Data(), &handler);
  EXPECT_STREQ(e.MethodName(), "Handle");
  e = nullptr;
  EXPECT_FALSE(e);
  int calls = 0;
  // A closure has no object behind it, so Data() is null.
  e = [&](TObject*) { ++calls; };
  e(nullptr);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(e.Data(), nullptr);
}

TEST(Lists, ListsAndObjectLists) {
  TList list;
  int a = 1, b = 2, c = 3;
  list.Add(&a);
  list.Add(&b);
  // The order is now c, a, b; the move below makes it a, b, c, and Remove returns the index b had,
  // 1.
  list.Insert(0, &c);
  EXPECT_EQ(list.IndexOf(&a), 1);
  list.Move(0, 2);
  EXPECT_EQ(list.Items(2), &c);
  EXPECT_EQ(list.Remove(&b), 1);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_THROW(list.Items(2), EListError);
  // With two items, reading accepts 0 to 1 and inserting 0 to 2.
  EXPECT_THROW(list.Insert(3, &a), EListError);

  int freed = 0;
  struct TCounted : TObject {
    explicit TCounted(int& N) : Count(N) {}
    ~TCounted() override { ++Count; }
    int& Count;
  };
  {
    TObjectList owning;
    owning.Add(new TCounted(freed));
    auto* kept = new TCounted(freed);
    owning.Add(kept);
    owning.Add(new TCounted(freed));
    // Extract gives the object back without freeing it, so the caller must delete it.
    EXPECT_EQ(owning.Extract(kept), kept);
    delete kept;
    owning.Delete(0);
    EXPECT_EQ(freed, 2);
  }
  // The third object went with the list.
  EXPECT_EQ(freed, 3);
}

TEST(Lists, StringLists) {
  TStringList s;
  s.SetText("b=2\r\na=1\nc\n");
  EXPECT_EQ(s.Count(), 3);
  EXPECT_EQ(s.Values("A"), "1");
  EXPECT_EQ(s.Names(0), "b");
  // An empty value removes the whole line, while an unknown name, as below, is appended.
  s.SetValue("b", "");
  EXPECT_EQ(s.Count(), 2);
  s.SetValue("d", "4");
  EXPECT_EQ(s.Text(), "a=1\nc\nd=4\n");
  EXPECT_EQ(s.IndexOf("C"), 1);  // without regard to case
  // Blanks outside the quotes are dropped, and a doubled quote inside them stands for one.
  s.SetCommaText("one, \"two, too\" ,\"say \"\"hi\"\"\",last");
  EXPECT_EQ(s.Count(), 4);
  EXPECT_EQ(s[1], "two, too");
  EXPECT_EQ(s[2], "say \"hi\"");
  EXPECT_EQ(s.CommaText(), "one,\"two, too\",\"say \"\"hi\"\"\",last");

  TStringList sorted;
  sorted.SetSorted(true);
  for (const char* w : {"pear", "Apple", "fig", "apple"}) sorted.Add(w);
  EXPECT_EQ(sorted.Text(), "Apple\nfig\npear\n");  // duplicates ignored
  int at = -1;
  EXPECT_FALSE(sorted.Find("grape", at));
  // On a miss, Find gives the insertion place: after Apple and fig, before pear.
  EXPECT_EQ(at, 2);
  EXPECT_THROW(sorted.Insert(0, "x"), EListError);
  sorted.Duplicates = dupError;
  EXPECT_THROW(sorted.Add("FIG"), EListError);
  TStringList copy;
  copy.Assign(&sorted);
  EXPECT_EQ(copy.Text(), sorted.Text());
}

TEST(Sets, MembersAndOperators) {
  enum E { e0, e1, e63 = 63 };
  TSet<E> s{e0, e63};
  EXPECT_TRUE(s.Contains(e63));
  EXPECT_FALSE(s.Contains(e1));
  // Each member is the bit of its ordinal: 0 and 1 give 3, and 63 is the top bit.
  EXPECT_EQ((s + TSet<E>{e1}).Bits(), 0x8000000000000003u);
  EXPECT_EQ((s - TSet<E>{e0}), TSet<E>{e63});
  EXPECT_EQ((s * TSet<E>{e1}), TSet<E>{});
}

}  // namespace
