// The position of one label in a print run.
#pragma once

class CLabelNo {
 public:
  CLabelNo() = default;
  CLabelNo(int label, int record, int copy) : m_label(label), m_record(record), m_copy(copy) {}
  CLabelNo(const CLabelNo&) = default;
  CLabelNo& operator=(const CLabelNo&) = default;
  virtual ~CLabelNo() = default;

  // Copies the three numbers of another position.
  virtual void CopyFrom(const CLabelNo& other) {
    m_label = other.m_label;
    m_record = other.m_record;
    m_copy = other.m_copy;
  }

  // The running label number of the run, the data-record index of the label
  // and the copy index within that record, all counted from 0.
  int m_label = 0;
  int m_record = 0;
  int m_copy = 0;
};
