// Where each job value of a config came from: the line that set it, or the earlier config whose
// value the record kept, expanded or completed by that config's send.
#include "check/check.h"

namespace hatchlet {
namespace {

struct Origin {
  ShortStr where;  // FILE(LINE) in the current config; empty when it set none
  int config = 0;  // the config whose reading or send left the value in the record
  bool changed_by_run = false;
};

Origin origins[kJobValueCount];
int current_config = 0;
ShortStr when_text;
bool rows_added = false;

ShortStr CarriedNote(JobValue v) {
  ShortStr note = ShortStr("carried over from ") + ConfigArgument(origins[v].config);
  if (origins[v].changed_by_run)
    note = note + (v == kValueRunstring ? ", expanded" : ", completed");
  return note;
}

}  // namespace

void BeginConfigValues(int position) {
  current_config = position;
  for (Origin& o : origins) o.where = ShortStr();
  when_text = ShortStr();
  rows_added = false;
}

void NoteValueSet(JobValue value, const ShortStr& where, const ShortStr& text) {
  if (value == kJobValueCount) return;
  origins[value] = {where, current_config, false};
  if (value == kValueWhen) when_text = text;
}

void NoteChangedByRun(JobValue value) {
  origins[value].config = current_config;
  origins[value].changed_by_run = true;
}

void AddValueRows(bool warn_carried) {
  rows_added = true;
  for (int i = 0; i < kValueWhen; ++i) {
    auto v = static_cast<JobValue>(i);
    const ShortStr& value = Job.*JobValueField(v);
    if (!origins[v].where.Empty()) {
      AddRow(JobValueName(v), value, origins[v].where);
    } else if (value.Empty()) {
      AddRow(JobValueName(v), "(none)");
    } else {
      AddRow(JobValueName(v), value, CarriedNote(v));
      if (!warn_carried) continue;
      AddWarning(ShortStr(JobValueName(v)) + " " + CarriedNote(v) +
                 ": this config sets none (a misspelt keyword hides so)");
    }
  }
  if (origins[kValueWhen].where.Empty()) {
    AddRow("when", "(none)", "a config without when is never due");
  } else {
    AddRow("when", when_text, origins[kValueWhen].where);
  }
}

bool ValueRowsAdded() { return rows_added; }
ShortStr WhenText() { return when_text; }
ShortStr WhenWhere() { return origins[kValueWhen].where; }

}  // namespace hatchlet
