CREATE TABLE lc(
  id INTEGER, -- the key, (really)
  note TEXT -- trailing )
)