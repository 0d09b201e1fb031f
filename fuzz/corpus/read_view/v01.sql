CREATE TEMP VIEW IF NOT EXISTS "my v" /* c */ AS SELECT 'a  --b' AS x
FROM [Order Details] AS od
WHERE x IN (SELECT y FROM u) -- tail