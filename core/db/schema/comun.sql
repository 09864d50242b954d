-- Comun: data shared by the business programs. The system reads one of its tables:
-- Epigrages, the activity headings that an activity (EmpreConta's ramas.ram_epi) refers
-- to; the picker sorts by it as comun.dbo.Epigrages.
--
-- Type choices: epi_cod nvarchar(10) (a heading such as "1.1" or "A05"), epi_des
-- nvarchar(100).

CREATE TABLE Epigrages (
  epi_cod nvarchar(10) NOT NULL PRIMARY KEY,
  epi_des nvarchar(100) NULL
)
GO
