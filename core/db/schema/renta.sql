-- Renta<n>: the income-tax database of one year (Renta24 for 2024, Renta9 for 2009).
-- Names and addresses live in EmpreConta's dircon.
--
-- Type choices:
--   dec      nvarchar(15): the declarant's tax identifier;
--   cod      smallint: the person's code within the declarations (permisos.cod);
--   fam_nif  nvarchar(15): a family member's tax identifier; fam_per smallint, the
--            member's position (0 for none); ndir tinyint address numbers.

CREATE TABLE personal (
  dec nvarchar(15) NOT NULL,
  cod smallint NOT NULL,
  ndir tinyint NULL,
  PRIMARY KEY (dec, cod)
)
GO

CREATE TABLE famili (
  dec nvarchar(15) NOT NULL,
  fam_per smallint NOT NULL,
  fam_nif nvarchar(15) NULL,
  ndir tinyint NULL
)
GO
CREATE INDEX IX_famili_dec ON famili (dec)
GO
