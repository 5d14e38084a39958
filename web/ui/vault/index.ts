// The Vault tab with its record view and edit form, and the vault pictures.
export { VaultTab } from "./VaultTab";
export { VaultPicture, type VaultPictureProps } from "./VaultPicture";
export { RecordView, type RecordViewProps } from "./RecordView";
export { RecordEdit, type RecordEditProps } from "./RecordEdit";
export { AttachedPhotos, type AttachedPhotosProps } from "./AttachedPhotos";
export { NO_ART_COLOUR, isVaultArt, vaultArtColour, vaultArtLabel, vaultArtSource, vaultTileColours } from "./model/vault-art";
export type { RecordDetail, RecordField, RecordFile, TreeFolder, TreeItem, TreeVault, VaultTree } from "./model/types";
